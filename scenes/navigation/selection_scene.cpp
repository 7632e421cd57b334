/*
 * Shows the farm map, where a tap on a name label opens that activity. init adds the sprites of
 * kLayout, gives each place the look its progress flag calls for and, after a new game, runs the
 * flood, which swaps in the second looks in three waves while introLock_ holds the labels back.
 * The index into kActivities is shared by the labels, the picture order and the waves, and an
 * entry's item leads to its sprite in nodes_. The loading screen calls expectAhead beforehand, so
 * that pictures and sounds are read before the map is built.
 */
#include "scenes/navigation/selection_scene.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/texture.h"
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
#include "scenes/navigation/main_scene.h"
#include "scenes/navigation/screen_link.h"

namespace dalewick {

namespace {

using layout::kOnLayer;
using layout::Place;
using R = SelectionScene::Row;

// clang-format off
constexpr std::array<layout::SpriteRow, SelectionScene::kRowCount> kLayout{{
    {"home.png", {55.77f, 466.00f}, 20},
    {.file = "selection scene/bg.png", .z = 2, .place = Place::MidWidthOnFloor},
    {"selection scene/1/items/fence.png", {478.31f, 318.00f}, 2},
    {"selection scene/water layer.png", {42.25f, 1006.00f}, 2},
    {"selection scene/1/items/big-trees.png", {480.00f, 320.00f}, 2},
    {"selection scene/1/items/animals.png", {471.55f, 534.00f}, 2},
    {"selection scene/1/items/cabin.png", {556.06f, 464.00f}, 2},
    {"selection scene/1/items/flower-field.png", {307.61f, 438.00f}, 2},
    {"selection scene/1/items/garage.png", {645.63f, 250.00f}, 2},
    {"selection scene/1/items/home.png", {733.52f, 418.00f}, 3},
    {"selection scene/1/items/lake.png", {397.18f, 356.00f}, 2},
    {"selection scene/1/items/market.png", {353.24f, 184.00f}, 2},
    {"selection scene/1/items/tractor.png", {505.35f, 188.00f}, 2},
    {"selection scene/1/items/vineyard.png", {157.18f, 370.00f}, 2},
    {"selection scene/1/items/watermelon-field.png", {478.31f, 292.00f}, 2},
}};
// clang-format on

constexpr std::string_view kFirstSet = "selection scene/1/items/";
constexpr std::string_view kFloodSound = "Sounds/flood.mp3";
constexpr std::string_view kTapSound = "Sounds/click.mp3";
constexpr std::string_view kSecondSet = "selection scene/2/";

// The nine activities in name-label order.
struct Activity {
    engine::Vec2 label;
    std::string_view screen;
    // Reached through the loading screen rather than directly.
    bool throughLoading;
    R item;
    // Both picture sets use the same name: market.png stands for selection
    // scene/1/items/market.png and selection scene/2/market.png.
    std::string_view itemFile;
    // Points at the activity's static flag, so a lookup through the table sees its value at that
    // moment.
    bool* played;
};
// clang-format off
const std::array<Activity, 9> kActivities{{
    {{138.59f, 302.00f}, "GrapesScene", false, R::kVineyardItem, "vineyard.png", &GrapesScene::GrapesPlayed},
    {{329.58f, 170.00f}, "MarketScene", false, R::kMarketItem, "market.png", &MarketScene::MarketPlayed},
    {{444.51f, 248.00f}, "WaterMelonScene", true, R::kWaterMelonFieldItem, "watermelon-field.png", &WaterMelonScene::waterMelonPlayed},
    {{600.00f, 182.00f}, "GarageScene", false, R::kGarageItem, "garage.png", &GarageScene::GaragePlayed},
    {{740.28f, 332.00f}, "HomeRepairingScene", false, R::kHomeItem, "home.png", &HomeRepairingScene::HomePlayed},
    {{569.58f, 410.00f}, "RoomCleaningScene", false, R::kCabinItem, "cabin.png", &RoomCleaningScene::RoomPlayed},
    {{440.68f, 381.00f}, "LakeScene", false, R::kLakeItem, "lake.png", &LakeScene::LakePlayed},
    {{322.82f, 406.00f}, "PlantScene", false, R::kFlowerFieldItem, "flower-field.png", &PlantScene::FlowerPlayed},
    {{432.68f, 491.00f}, "AnimalScene", false, R::kAnimalsItem, "animals.png", &AnimalScene::AnimalPlayed},
}};
// clang-format on

// Activities by label index (label number - 1).
enum : std::size_t {
    // The values have to match the order of kActivities. kVineyard is 0 and has the label picture
    // 1.png.
    kVineyard,
    kMarket,
    kWaterMelonField,
    kGarage,
    kHome,
    kCabin,
    kLake,
    kFlowerField,
    kAnimals
};

// The order in which the item pictures are set from the progress flags.
constexpr std::array<std::size_t, 9> kPictureOrder{
    kHome, kWaterMelonField, kCabin, kLake, kGarage, kMarket, kAnimals, kVineyard, kFlowerField};

// The flood's three waves of pictures: at 8 s, 1 s later and 2 s after that.
struct Wave {
    float after;
    std::array<std::size_t, 3> activities;
};
// Together the waves name each of the nine activities once, so after the last one, at 8 + 1 + 2 =
// 11 s, each place has been given its second look.
constexpr std::array<Wave, 3> kWaves{{
    {8.0f, {kAnimals, kFlowerField, kVineyard}},
    {1.0f, {kCabin, kLake, kWaterMelonField}},
    {2.0f, {kHome, kGarage, kMarket}},
}};

struct Tree {
    std::string_view file;
    engine::Vec2 position;
};
constexpr std::string_view kTree1 = "selection scene/1/items/tree-1.png";
constexpr std::string_view kTree2 = "selection scene/1/items/tree-2.png";
constexpr std::string_view kTree3 = "selection scene/1/items/tree-3.png";
constexpr std::array<Tree, 28> kTrees{{
    {kTree1, {625.35f, 412.00f}}, {kTree1, {652.39f, 422.00f}}, {kTree1, {415.77f, 92.00f}},
    {kTree1, {444.51f, 78.00f}},  {kTree1, {471.55f, 96.00f}},  {kTree1, {496.90f, 112.00f}},
    {kTree1, {520.56f, 128.00f}}, {kTree1, {545.92f, 144.00f}}, {kTree1, {346.48f, 310.00f}},
    {kTree1, {275.49f, 348.00f}}, {kTree1, {297.46f, 334.00f}}, {kTree1, {321.13f, 320.00f}},
    {kTree1, {74.37f, 332.00f}},  {kTree1, {47.32f, 352.00f}},  {kTree2, {611.83f, 532.00f}},
    {kTree2, {635.49f, 506.00f}}, {kTree2, {637.18f, 474.00f}}, {kTree3, {650.70f, 538.00f}},
    {kTree3, {679.44f, 524.00f}}, {kTree3, {665.92f, 492.00f}}, {kTree3, {831.55f, 428.00f}},
    {kTree3, {855.21f, 416.00f}}, {kTree3, {882.25f, 404.00f}}, {kTree3, {916.06f, 380.00f}},
    {kTree3, {890.70f, 360.00f}}, {kTree3, {865.35f, 344.00f}}, {kTree3, {834.93f, 320.00f}},
    {kTree3, {802.82f, 304.00f}},
}};

// Trees and labels are added here first, then moved to their places.
constexpr engine::Vec2 kDropPoint{480.00f, 320.00f};
constexpr int kTreeZ = 2;
constexpr int kLabelZ = 4;

std::string firstSet(const Activity& a) {
    return std::string(kFirstSet) + std::string(a.itemFile);
}
std::string secondSet(const Activity& a) {
    return std::string(kSecondSet) + std::string(a.itemFile);
}

// The look a place starts with: the first set once played, the second before a new game's
// flood; none while the flood is to bring it.
std::string startingLook(const Activity& a) {
    // The played flag is asked first, so a finished place starts with its first look even while
    // gameStart is set.
    if (*a.played) return firstSet(a);
    return MainScene::gameStart ? std::string() : secondSet(a);
}

// Index 0 gives selection scene/1/names/1.png. With the nine activities a result has 29
// characters, which fits the buffer with its terminator.
std::string labelFile(std::size_t activity) {
    char file[48];
    std::snprintf(file, sizeof file, "selection scene/1/names/%d.png", int(activity + 1));
    return file;
}

}  // namespace

std::unique_ptr<engine::Scene> SelectionScene::createScene() {
    return createSceneWith<SelectionScene>();
}

std::unique_ptr<SelectionScene> SelectionScene::create() {
    return createInstance<SelectionScene>();
}

bool SelectionScene::init() {
    if (!engine::Layer::init()) return false;
    setClassName("SelectionScene");
    beginFrame(false, Banner::Show);
    enableKeys();

    for (std::size_t i = 0; i < kRowCount; ++i)
        nodes_[i] = layout::addSprite(*this, kLayout[i], visibleSize_);

    setItemPictures();

    // startFlood sets the lock itself; without a flood the labels answer at once.
    if (MainScene::gameStart)
        startFlood();
    else
        introLock_ = false;

    addTrees();
    addNameLabels();
    bird_ = sky::addBird(*this, *this, sky::Bird{}, sky::kBirdZ);
    const std::string tap(kTapSound);
    engine::director().audio().expectEffects(std::span(&tap, 1));
    return true;
}

// Works from the tables and static flags alone, so it can run before a map exists. The 28 trees
// share three files, which are listed once. After a new game startingLook is empty for unplayed
// places; those entries are erased here, and startFlood asks for the second looks itself.
void SelectionScene::expectAhead() {
    std::vector<std::string> pictures;
    for (const layout::SpriteRow& row : kLayout) pictures.emplace_back(row.file);
    for (const Activity& a : kActivities) pictures.push_back(startingLook(a));
    for (std::string_view tree : {kTree1, kTree2, kTree3}) pictures.emplace_back(tree);
    for (std::size_t i = 0; i < kActivities.size(); ++i) pictures.push_back(labelFile(i));
    std::erase(pictures, std::string());
    engine::director().textureCache().expect(pictures);
    const std::string sounds[] = {std::string(kFloodSound), std::string(kTapSound)};
    engine::director().audio().expectEffects(sounds);
}

// kLayout gives each place its first look, and an empty result leaves that in place. After a new
// game the market keeps its first picture until the wave at 11 s; without gameStart it gets the
// second one here, or the first once it has been played.
void SelectionScene::setItemPictures() {
    for (std::size_t activity : kPictureOrder) {
        const Activity& a = kActivities[activity];
        // Unplayed after a new game: the flood changes it.
        if (const std::string look = startingLook(a); !look.empty())
            changetexture(nodes_[a.item], look);
    }
}

void SelectionScene::showUnplayed(std::size_t activity) {
    const Activity& a = kActivities[activity];
    changetexture(nodes_[a.item], secondSet(a));
}

// Two actions run side by side: the picture waves on the layer and the movement of the water
// sprite. The water waits 3 s and moves for 10 s, so the last wave, at 11 s, comes while it is
// still moving. At 13 s the labels unlock and the sound stops, and by 16 s the water has faded
// out.
void SelectionScene::startFlood() {
    // The handle is kept because both the end of the water's move and startActivity use it to stop
    // the sound.
    floodSound_ = playEffect(kFloodSound);
    // The waves swap in the places' second looks.
    std::vector<std::string> looks;
    for (const Wave& w : kWaves) {
        for (std::size_t activity : w.activities) looks.push_back(secondSet(kActivities[activity]));
    }
    // Asked for now, so that the 8 s before the first wave can be used for reading.
    engine::director().textureCache().expect(looks);

    std::vector<engine::IntervalPtr> waves;
    for (const Wave& w : kWaves) {
        waves.push_back(engine::delayTime(w.after));
        waves.push_back(engine::callFunc([this, w] {
            for (std::size_t activity : w.activities) showUnplayed(activity);
        }));
    }
    runAction(engine::sequence(std::move(waves)));

    introLock_ = true;

    nodes_[kWaterLayer]->runAction(engine::sequence(
        engine::delayTime(3.0), engine::moveTo(10.0, {956.62f, 54.00f}), engine::callFunc([this] {
            introLock_ = false;
            stopEffect(floodSound_);
        }),
        engine::fadeOut(3.0)));
}

// trees_ has to be empty on entry, because the second loop uses each index in it as the index into
// kTrees.
void SelectionScene::addTrees() {
    for (const Tree& t : kTrees) trees_.push_back(addChild(engine::Sprite::create(t.file), kTreeZ));
    for (std::size_t i = 0; i < trees_.size(); ++i) trees_[i]->setPosition(kTrees[i].position);
}

// nameLabels_ is filled in kActivities order, so a label's index is the activity index that
// onTouchBegan hands to startActivity.
void SelectionScene::addNameLabels() {
    for (std::size_t i = 0; i < kActivities.size(); ++i) {
        auto* label = addChild(engine::Sprite::create(labelFile(i)), kLabelZ);
        label->setPosition(kDropPoint);
        nameLabels_.push_back(label);
    }
    for (std::size_t i = 0; i < nameLabels_.size(); ++i)
        nameLabels_[i]->setPosition(kActivities[i].label);
}

// The lock covers the labels only, so the home button also works during the flood. The pictures of
// the places themselves do not react to a tap.
bool SelectionScene::onTouchBegan(const engine::Touch& touch) {
    const engine::Vec2 point = touchPoint(touch);

    if (nodes_[kHomeButton]->boundingBox().containsPoint(point))
        replaceWith(MainScene::createScene(), engine::TransitionKind::FadeTilesBottomLeft, 0.5f);

    for (std::size_t i = 0; i < nameLabels_.size(); ++i) {
        if (nameLabels_[i]->boundingBox().containsPoint(point) && !introLock_) startActivity(i);
    }
    return true;
}

// The activity's own screen is looked up even when the way leads through the loading screen, so a
// watermelon field that is not built is caught here and not after the countdown.
void SelectionScene::startActivity(std::size_t activity) {
    const Activity& a = kActivities[activity];
    // A place whose activity is not built yet leads nowhere (the lookup logs it).
    SceneFactory target = builtScreen(a.screen);
    if (!target) return;
    if (a.throughLoading) {
        // Has to be set before target() is called below, because LoadingScene::init reads it. The
        // value 2 fits the watermelon field, the one activity marked throughLoading.
        LoadingScene::sceneNum = 2;
        target = &LoadingScene::createScene;
    }
    stopEffect(floodSound_);
    playEffect(kTapSound);
    replaceWith(target(), engine::TransitionKind::ProgressVertical, 0.5f);
}

}  // namespace dalewick
