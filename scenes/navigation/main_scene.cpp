/*
 * Builds the farm menu from one table and starts its looping animations while the table is being
 * added. init walks kLayout in Row order, keeps each sprite in nodes_ and calls
 * startAnimationsAfter, which starts a group of loops once the sprites it needs exist. The small
 * tables after kLayout hold the timings and targets that the start methods turn into repeating
 * actions. onTouchBegan tests a tap against bounding boxes: play resets the progress flags and
 * opens the loading screen, a store button opens its link, and a character laughs unless its
 * laughing_ flag is still set.
 */
#include "scenes/navigation/main_scene.h"

#include <string_view>
#include <vector>

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "scenes/activities/animal/animal_scene.h"
#include "scenes/activities/garage/garage_scene.h"
#include "scenes/activities/grapes/grapes_scene.h"
#include "scenes/activities/home_repairing/home_repairing_scene.h"
#include "scenes/activities/lake/lake_scene.h"
#include "scenes/activities/market/market_scene.h"
#include "scenes/activities/plant/plant_scene.h"
#include "scenes/activities/room_cleaning/room_cleaning_scene.h"
#include "scenes/activities/water_melon/water_melon_scene.h"
#include "scenes/common/layout.h"
#include "scenes/common/sky.h"
#include "scenes/navigation/loading_scene.h"
#include "store_links.h"

namespace dalewick {

// newGame sets this. While it is true the map opens with the flood and leaves the second looks of
// unplayed places to the waves.
bool MainScene::gameStart = false;

namespace {

using layout::kOnLayer;
using layout::Place;
using R = MainScene::Row;

// A parent has to stand earlier in kLayout than its children, because init looks it up in nodes_
// while still filling that array.
constexpr int at(R row) {
    return static_cast<int>(row);
}

// clang-format off
constexpr std::array<layout::SpriteRow, MainScene::kRowCount> kLayout{{
    {.file = "main/sky.png", .position = {0.0f, 334.00f}, .z = 0, .place = Place::MidWidth},
    {"main/cloud-2.png", {-50.87f, 592.00f}, 2, 0.8f},
    {"main/cloud.png", {-250.92f, 570.00f}, 2, 0.8f},
    {"main/cloud-2.png", {-300.79f, 580.00f}, 2, 0.8f},
    {.file = "main/bg.png", .position = {0.0f, 246.00f}, .z = 1, .place = Place::MidWidth},
    {"main/characters/1/character.png", {833.24f, 260.00f}, 8},
    {.file = "main/characters/1/eye--ball.png", .position = {113.24f, 332.00f}, .z = -5, .parent = at(R::kCharacter1)},
    {.file = "main/characters/1/eye-lens.png", .position = {111.55f, 332.00f}, .z = -5, .parent = at(R::kCharacter1)},
    {.file = "main/characters/1/smile.png", .position = {108.17f, 294.00f}, .z = 9, .parent = at(R::kCharacter1)},
    {"main/characters/2/character.png", {645.63f, 236.00f}, 8},
    {.file = "main/characters/2/eye ball.png", .position = {136.90f, 326.00f}, .z = -5, .parent = at(R::kCharacter2)},
    {.file = "main/characters/2/eye lens.png", .position = {136.90f, 322.00f}, .z = -5, .parent = at(R::kCharacter2)},
    {.file = "main/characters/2/close eyes.png", .position = {140.28f, 326.00f}, .z = 9, .parent = at(R::kCharacter2)},
    {"main/characters/3/character.png", {260.99f, 200.00f}, 8},
    {.file = "main/characters/3/eye-ball.png", .position = {60.85f, 230.00f}, .z = -5, .parent = at(R::kCharacter3)},
    {.file = "main/1.png", .position = {143.66f, 122.00f}, .z = -5, .parent = at(R::kCharacter3)},
    {.file = "main/characters/3/eye-lens.png", .position = {59.16f, 230.00f}, .z = -5, .parent = at(R::kCharacter3)},
    {.file = "main/characters/3/smile.png", .position = {59.16f, 210.00f}, .z = 9, .parent = at(R::kCharacter3)},
    {.file = "main/characters/3/close-eyes.png", .position = {60.85f, 236.00f}, .z = 9, .parent = at(R::kCharacter3)},
    {"main/characters/4/character.png", {122.11f, 198.00f}, 8},
    {.file = "main/characters/4/eye-ball.png", .position = {65.92f, 212.00f}, .z = -5, .parent = at(R::kCharacter4)},
    {.file = "main/characters/4/eye-lens.png", .position = {65.92f, 212.00f}, .z = -5, .parent = at(R::kCharacter4)},
    {.file = "main/characters/4/close eyes.png", .position = {65.92f, 214.00f}, .z = 9, .parent = at(R::kCharacter4)},
    {"main/bird1.png", {1024.23f, 498.00f}, 20},
    {"main/duck1.png", {946.48f, 294.00f}, 3, 0.4f},
    {"main/title.png", {775.21f, 578.00f}, 10, 0.8f},
    {"main/play-button.png", {434.37f, 377.00f}, 10},
    {"main/more-games.png", {488.59f, 290.00f}, 10, 0.8f},
    {"main/rate-us-button.png", {376.90f, 288.00f}, 10, 0.8f},
    {"main/flower-1.png", {654.08f, 54.00f}, 10},
    {"main/flower-2.png", {310.99f, 56.00f}, 10},
    {"main/trees.png", {407.32f, 418.00f}, 3},
    {"main/house.png", {170.70f, 380.00f}, 4},
}};
// clang-format on

// The bird flies lower here than on the map.
constexpr sky::Bird kMenuBird{.to = {-50.23f, 480.00f}};

// The clouds and the bird come from the shared sky; the table must agree with it.
constexpr bool sameAsSky(const layout::SpriteRow& row, const sky::Cloud& cloud) {
    // z is not compared, since init passes the table's own z on. File, position and scale of a
    // cloud row are only checked here, so a change to them has to be made in the shared sky too.
    return row.file == cloud.file && row.position == cloud.start && row.scale == cloud.scale;
}
static_assert(sameAsSky(kLayout[R::kCloudA], sky::kClouds[0]));
static_assert(sameAsSky(kLayout[R::kCloudB], sky::kClouds[1]));
static_assert(sameAsSky(kLayout[R::kCloudC], sky::kClouds[2]));
static_assert(kLayout[R::kBird].file == kMenuBird.firstPicture &&
              kLayout[R::kBird].position == kMenuBird.start);

// One step of an eye lens: move to the eye ball's x, y plus offset, then rest.
struct Glance {
    engine::Vec2 offset;
    float seconds;
    float rest;
};
struct Look {
    R lens;
    R eyeBall;
    std::array<Glance, 5> glances;
};
// The first loop lasts 24.5 s: five moves of 0.5 s and rests of 3 + 3 + 3 + 3 + 10 s. A repeated
// offset moves the lens to where it already is and so only lengthens the rest: the third lens ends
// its round with 2 + 1 + 10 = 13 s in the middle.
constexpr std::array<Look, 4> kLooks{{
    {R::kEyeLens1,
     R::kEyeBall1,
     {{{{5, 0}, 0.5f, 3},
       {{0, -5}, 0.5f, 3},
       {{-5, 0}, 0.5f, 3},
       {{-5, 1}, 0.5f, 3},
       {{0, 0}, 0.5f, 10}}}},
    {R::kEyeLens2,
     R::kEyeBall2,
     {{{{-5, -3}, 1, 3}, {{0, -5}, 1, 3}, {{5, -3}, 1, 3}, {{0, -5}, 1, 3}, {{0, -3}, 1, 6}}}},
    {R::kEyeLens3,
     R::kEyeBall3,
     {{{{5, 0}, 1, 2}, {{0, 0}, 1, 2}, {{-5, 0}, 1, 2}, {{0, 0}, 1, 2}, {{0, 0}, 1, 10}}}},
    {R::kEyeLens4,
     R::kEyeBall4,
     {{{{-5, 0}, 1, 4}, {{0, 0}, 1, 3}, {{5, 0}, 1, 4}, {{0, 0}, 1, 3}, {{0, 0}, 1, 5}}}},
}};

// The closed eyes are hidden for `open` seconds, then shown for `closed` seconds.
struct Blink {
    R closedEyes;
    float open;
    float closed;
};
constexpr std::array<Blink, 3> kBlinks{{
    {R::kClosedEyes2, 3.0f, 0.3f},
    {R::kClosedEyes3, 2.0f, 0.2f},
    {R::kClosedEyes4, 3.0f, 0.3f},
}};

// Scale to 1.2 in `up` seconds and back to 1.0 in `down`, elastic over the pair.
struct Pulse {
    R button;
    float up;
    float down;
};
constexpr std::array<Pulse, 3> kPulses{{
    {R::kPlayButton, 1.0f, 1.0f},
    {R::kMoreGamesButton, 0.4f, 0.7f},
    {R::kRateButton, 0.7f, 0.8f},
}};

// A hop of 50 points up in 0.4 s and down in 0.2 s, with rests before and after.
struct Hop {
    R character;
    float before;
    float after;
};
// Character 3 hops every 5.0 + 0.4 + 0.2 = 5.6 s and character 4 every 0.4 + 0.2 + 8.0 = 8.6 s, so
// their hops drift against each other.
constexpr std::array<Hop, 2> kHops{{
    {R::kCharacter3, 5.0f, 0.0f},
    {R::kCharacter4, 0.0f, 8.0f},
}};

struct StoreLink {
    R button;
    const char* url;
};
constexpr std::array<StoreLink, 2> kStoreLinks{{
    {R::kMoreGamesButton, kDeveloperLink},
    {R::kRateButton, kRatingLink},
}};

// Laughing flag i belongs to character i + 1.
struct Laugh {
    R character;
    std::string_view sound;
};
constexpr std::array<Laugh, 4> kLaughs{{
    {R::kCharacter1, "Sounds/hahahab.mp3"},
    {R::kCharacter2, "Sounds/hahaha.mp3"},
    {R::kCharacter3, "Sounds/hahahab.mp3"},
    {R::kCharacter4, "Sounds/hahaha.mp3"},
}};

}  // namespace

std::unique_ptr<engine::Scene> MainScene::createScene() {
    return createSceneWith<MainScene>();
}

std::unique_ptr<MainScene> MainScene::create() {
    return createInstance<MainScene>();
}

bool MainScene::init() {
    if (!engine::Layer::init()) return false;
    setClassName("MainScene");
    beginFrame(true, Banner::Show);

    // Ends effects carried over from the screen before, such as the flood sound, which the map's
    // home button does not stop itself.
    stopAllEffects();
    engine::Audio& audio = engine::director().audio();
    audio.playBackgroundMusic("Sounds/background music.mp3", true);
    audio.setBackgroundMusicVolume(0.5f);

    enableKeys();

    for (std::size_t i = 0; i < kRowCount; ++i) {
        const auto row = static_cast<Row>(i);
        const layout::SpriteRow& entry = kLayout[i];
        engine::Node& parent =
            entry.parent == kOnLayer ? static_cast<engine::Node&>(*this) : *nodes_[entry.parent];
        // The clouds and the bird come with their loops from the shared sky.
        switch (row) {
            case kCloudA:
            case kCloudB:
            case kCloudC:
                // The three cloud rows are consecutive, so the difference gives 0 to 2, the index
                // into kClouds.
                nodes_[i] = sky::addCloud(parent, sky::kClouds[i - kCloudA], entry.z);
                break;
            case kBird:
                nodes_[i] = sky::addBird(*this, parent, kMenuBird, entry.z);
                break;
            default:
                nodes_[i] = layout::addSprite(parent, entry, visibleSize_);
                break;
        }
        startAnimationsAfter(row);
    }
    return true;
}

// Ties each group of loops to the row at which its sprites are complete, so moving rows in the
// table can break a group. If an eye row came after kClosedEyes4, startBlinks or startLooks would
// meet a null entry in nodes_.
void MainScene::startAnimationsAfter(Row row) {
    switch (row) {
        case kClosedEyes4:
            startBlinks();
            startLooks();
            break;
        case kDuck:
            startDuck();
            break;
        case kTitle:
            nodes_[kTitle]->runAction(engine::repeatForever(
                engine::sequence(engine::rotateTo(0.5, -3.0f), engine::rotateTo(0.5, 3.0f))));
            break;
        case kPlayButton:
        case kMoreGamesButton:
            startPulse(row);
            break;
        case kRateButton:
            startPulse(row);
            startHops();
            break;
        default:
            break;
    }
}

// The zero-length fades switch the closed eyes off and on at once, so only the delays take time:
// character 3 shows them for 0.2 s in every 2.2 s.
void MainScene::startBlinks() {
    for (const Blink& b : kBlinks) {
        nodes_[b.closedEyes]->runAction(engine::repeatForever(
            engine::sequence(engine::fadeOut(0.0), engine::delayTime(b.open), engine::fadeIn(0.0),
                             engine::delayTime(b.closed))));
    }
}

// The targets are worked out once from the eye ball's place, which works because ball and lens
// have the same parent. For lens 2 the first target is (136.90, 326) + (-5, -3) = (131.90, 323).
void MainScene::startLooks() {
    for (const Look& look : kLooks) {
        const engine::Vec2 eye = nodes_[look.eyeBall]->position();
        std::vector<engine::IntervalPtr> steps;
        for (const Glance& g : look.glances) {
            steps.push_back(engine::moveTo(g.seconds, eye + g.offset));
            steps.push_back(engine::delayTime(g.rest));
        }
        nodes_[look.lens]->runAction(engine::repeatForever(engine::sequence(std::move(steps))));
    }
}

// One round takes 42 s: two swims of 20 s and two rests of 1 s. The last target is the duck's
// position in kLayout, so the loop starts again without a jump.
void MainScene::startDuck() {
    engine::Sprite* duck = nodes_[kDuck];
    sky::startPictureLoop(*this, duck, "main/duck1.png", "main/duck2.png", 0.5f);
    duck->runAction(engine::repeatForever(engine::sequence(
        engine::moveTo(20.0, {544.23f, 270.00f}), engine::delayTime(1.0), engine::flipX(true),
        engine::moveTo(20.0, {946.48f, 294.00f}), engine::flipX(false), engine::delayTime(1.0))));
}

// A row without an entry in kPulses starts nothing. The easing wraps the whole pair, so for the
// more-games button it is spread over 0.4 + 0.7 = 1.1 s and not over each half.
void MainScene::startPulse(Row button) {
    for (const Pulse& p : kPulses) {
        if (p.button != button) continue;
        // The target scales are absolute, so the two store buttons leave their layout scale of 0.8
        // with the first pulse and come back to 1.0 from then on.
        nodes_[button]->runAction(engine::repeatForever(engine::easeElasticInOut(
            engine::sequence(engine::scaleTo(p.up, 1.2f), engine::scaleTo(p.down, 1.0f)))));
    }
}

void MainScene::startHops() {
    for (const Hop& h : kHops) {
        engine::Sprite* character = nodes_[h.character];
        // Read before the hop starts, so both moves have fixed targets: character 3 goes from y
        // 200 to 250 and back to exactly 200, however often the loop repeats.
        const engine::Vec2 home = character->position();
        std::vector<engine::IntervalPtr> steps;
        if (h.before > 0.0f) steps.push_back(engine::delayTime(h.before));
        steps.push_back(engine::moveTo(0.4, {home.x, home.y + 50.0f}));
        steps.push_back(engine::moveTo(0.2, home));
        if (h.after > 0.0f) steps.push_back(engine::delayTime(h.after));
        character->runAction(engine::repeatForever(engine::sequence(std::move(steps))));
    }
}

// The tests do not exclude one another: a point inside two overlapping boxes sets off both. The
// nodes tested are direct children of the layer, so their boxes share one coordinate space.
bool MainScene::onTouchBegan(const engine::Touch& touch) {
    const engine::Vec2 point = touchPoint(touch);

    if (nodes_[kPlayButton]->boundingBox().containsPoint(point)) newGame();

    for (const StoreLink& link : kStoreLinks) {
        if (!nodes_[link.button]->boundingBox().containsPoint(point)) continue;
        playEffect("Sounds/bubble_pop-02.mp3");
        openURL(link.url);
    }

    for (std::size_t i = 0; i < kLaughs.size(); ++i) {
        if (nodes_[kLaughs[i].character]->boundingBox().containsPoint(point) && !laughing_[i])
            laugh(i);
    }
    return true;
}

// The flags and sceneNum have to be set before LoadingScene::createScene. Building that screen
// runs its init, which reads sceneNum and, through SelectionScene::expectAhead, also gameStart and
// the played flags to choose the pictures to read ahead.
void MainScene::newGame() {
    AnimalScene::AnimalPlayed = false;
    GarageScene::GaragePlayed = false;
    GrapesScene::GrapesPlayed = false;
    HomeRepairingScene::HomePlayed = false;
    LakeScene::LakePlayed = false;
    MarketScene::MarketPlayed = false;
    PlantScene::FlowerPlayed = false;
    RoomCleaningScene::RoomPlayed = false;
    WaterMelonScene::waterMelonPlayed = false;
    playEffect("Sounds/bubble_pop-01.mp3");
    gameStart = true;
    LoadingScene::sceneNum = 1;
    replaceWith(LoadingScene::createScene(), engine::TransitionKind::ProgressVertical, 0.5f);
}

// Sets the flag at once and clears it 1 s later through an action on the layer, whatever the
// length of the sound. The callback takes the index by value, since the parameter is gone by then.
void MainScene::laugh(std::size_t character) {
    playEffect(kLaughs[character].sound);
    laughing_[character] = true;
    runAction(engine::sequence(engine::delayTime(1.0), engine::callFunc([this, character] {
                                   laughing_[character] = false;
                               })));
}

}  // namespace dalewick
