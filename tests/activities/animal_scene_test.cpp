// The animal yard played as a child plays it: feeding, washing, the eggs and the way back.
#include "scenes/activities/animal/animal_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "activity_harness.h"
#include "scenes/navigation/main_scene.h"

namespace dalewick {
namespace {

using engine::Vec2;
using testing::near;

// Nodes are looked up by the picture they start with, so these paths must match what the scene
// loads when it is built. The grass changes its picture while it is eaten, but its pointer has
// been taken by then.
constexpr const char* kGrass1 = "animal scene/eating animation/grass/1.png";
constexpr const char* kDirt = "animal scene/dirt/1.png";
constexpr const char* kSponge = "animal scene/dirt/sponge.png";
constexpr const char* kRub = "Sounds/Rub 2.mp3";
constexpr Vec2 kGrassHome{654.08f, 404.00f};
// The sponge is built at x -104.79, left of the screen, and slides here when the washing button is
// pressed. A sponge let go before the washing is done jumps back to this point.
constexpr Vec2 kSpongeHome{104.79f, 44.00f};

// Fixture that builds the yard and replays its steps. The steps unlock one another, so a test
// calls startYard, then feed, then bringSponge or wash. A failed ASSERT inside a helper ends that
// helper and not the test that called it.
class AnimalTest : public testing::ActivityHarness {
  protected:
    void startYard() {
        // Both flags are static and outlive a scene. They are set to the opposite of what a
        // finished yard leaves behind (true and false), so the checks at the end cannot pass on
        // values left by an earlier test.
        AnimalScene::AnimalPlayed = false;
        MainScene::gameStart = true;
        start<AnimalScene>();
        grass_ = sprite(kGrass1);
        sponge_ = sprite(kSponge);
        // The two patches share one picture, so the index tells them apart: 0 is the patch at y
        // 290, 1 the smaller one at y 156. Swapping the order in which the scene adds them would
        // swap these pointers.
        upperDirt_ = sprite(kDirt, 0);
        lowerDirt_ = sprite(kDirt, 1);
        // The mouth has no picture to search for and is found by its size, 40 by 40. Resizing the
        // zone in the scene makes this lookup fail.
        mouth_ = zone(40, 40);
        arrow_ = sprite("arrow.png");
        eggs_ = sprite("animal scene/eggs/6.png");
        feeding_ = button("animal scene/buttons/1.png");
        washing_ = button("animal scene/buttons/2.png");
        eggsButton_ = button("animal scene/buttons/3.png");
        next_ = button("next.png");
        // Stops at the first node that was not found, before any helper dereferences it.
        for (const engine::Node* n : std::vector<const engine::Node*>{
                 grass_, sponge_, upperDirt_, lowerDirt_, mouth_, arrow_, eggs_, feeding_, washing_,
                 eggsButton_, next_})
            ASSERT_NE(n, nullptr);
    }

    // Feeding button, grass dragged in small moves onto the mouth, and the 2.2 s of eating.
    void feed() {
        // The feeding button has to come first, because the grass ignores touches until it is
        // pressed.
        press(feeding_);
        const Vec2 from = centre(grass_);
        down(from);
        glide(from, centre(mouth_));
        up(centre(mouth_));
        // Eating starts on the move that first touches the mouth, which is before or at the end of
        // the glide. Waiting 2.2 s from the release therefore covers the whole of it, and the
        // washing button is enabled afterwards.
        advance(2.2);
    }

    // Washing button, the sponge's slide in, and the sponge picked up at home.
    void bringSponge() {
        // Needs feed to have run, since the washing button starts disabled. The finger is still
        // down on return, so the caller can move the sponge at once and has to lift it itself.
        press(washing_);
        advance(1.0);
        ASSERT_TRUE(near(sponge_->position(), kSpongeHome));
        down(centre(sponge_));
    }

    // Both patches rubbed clean with the sponge, each from its own side.
    void wash() {
        bringSponge();
        // Each point lets the sponge touch the first patch and stay clear of the second, so the
        // two can be counted apart. Both are worked out before the sponge moves.
        const Vec2 upper = pointTouching(sponge_, upperDirt_, lowerDirt_);
        const Vec2 lower = pointTouching(sponge_, lowerDirt_, upperDirt_);
        glide(centre(sponge_), upper);
        // Each move on a patch takes 3 from its opacity, so 84 moves bring it from 255 to 255 - 84
        // * 3 = 3, which counts as clean. Extra contacts during the glides do no harm, because the
        // value then stays at 3.
        scrub(upper, 84);
        glide(upper, lower);
        scrub(lower, 84);
        up(lower);
    }

    // Counts rub sounds that are looping at this moment, not how often one was started. The result
    // can be 2, since each patch under the sponge has a loop of its own.
    int rubLoops() const {
        int n = 0;
        for (const auto& f : looping()) n += f == kRub;
        return n;
    }

    // Filled by startYard and null until then. The nodes belong to the running scene, so the
    // pointers are of use only while that scene exists.
    engine::Sprite* grass_ = nullptr;
    engine::Sprite* sponge_ = nullptr;
    engine::Sprite* upperDirt_ = nullptr;
    engine::Sprite* lowerDirt_ = nullptr;
    engine::Sprite* mouth_ = nullptr;
    engine::Sprite* arrow_ = nullptr;
    engine::Sprite* eggs_ = nullptr;
    engine::MenuItemImage* feeding_ = nullptr;
    engine::MenuItemImage* washing_ = nullptr;
    engine::MenuItemImage* eggsButton_ = nullptr;
    engine::MenuItemImage* next_ = nullptr;
};

// --- build -----------------------------------------------------------------------------------

TEST_F(AnimalTest, BuildsEveryNodeInLayoutOrder) {
    startYard();
    // Each row holds picture, position and z order, then optionally scale, anchor, flip and
    // visibility. Rows are not sorted by z: the hen at 4 comes before the chick at 3.
    std::vector<testing::LayoutRow> rows{
        {"lake scene/bg/sky.png", {480.00f, 648.00f}, 0},
        {"main/cloud-2.png", {-50.87f, 592.00f}, 1, 0.8f},
        {"main/cloud.png", {-250.92f, 570.00f}, 1, 0.8f},
        {"main/cloud-2.png", {-300.79f, 580.00f}, 1, 0.8f},
        {"animal scene/bg-1`.png", {493.52f, 470.00f}, 1},
    };
    // These trees share a picture and differ in place and scale. The anchor (0.5, 0.1) set in the
    // loop below lies near the foot of the picture, so a tree sways about its trunk and not about
    // its middle.
    const std::vector<std::pair<Vec2, float>> trees{
        {{74.65f, 444.00f}, 1.0f},  {{600.28f, 438.00f}, 0.4f}, {{434.65f, 444.00f}, 0.3f},
        {{666.20f, 474.00f}, 0.3f}, {{721.97f, 490.00f}, 0.3f}, {{838.59f, 454.00f}, 0.3f},
        {{801.41f, 442.00f}, 0.3f}, {{914.65f, 484.00f}, 0.3f}, {{950.14f, 460.00f}, 0.3f},
        {{960.28f, 496.00f}, 0.3f}, {{743.94f, 432.00f}, 0.3f}};
    for (const auto& [at, scale] : trees)
        rows.push_back({"animal scene/tree-1.png", at, 1, scale, {0.5f, 0.1f}});
    const std::vector<testing::LayoutRow> rest{
        {"animal scene/bg-2.png", {480.00f, 310.00f}, 2},
        {"lake scene/hen/1.png", {660.84f, 96.00f}, 4},
        {"animal scene/chick/1.png", {691.27f, 114.00f}, 3, 1.0f, {0.5f, 0.5f}, true},
        {"menu", {0, 0}, 20, 1.0f, {0, 0}},
        {"animal scene/nest.png", {752.11f, 54.00f}, 5, 0.4f},
        {"animal scene/eggs/6.png", {752.11f, 56.00f}, 5, 0.4f},
        {"animal scene/eating animation/1.png", {508.73f, 352.00f}, 5},
        {kGrass1, kGrassHome, 5},
        {"arrow.png", {654.08f, 454.00f}, 20, 1.0f, {0.5f, 0.5f}, false, false},
        {"", {574.23f, 378.00f}, 10, 1.0f, {0.5f, 0.5f}, false, false},
        {"animal scene/dirt/animal-1.png", {133.52f, 268.00f}, 5},
        {"animal scene/dirt/animal-2.png", {118.31f, 144.00f}, 5},
        {kDirt, {141.97f, 290.00f}, 5},
        {kDirt, {116.62f, 156.00f}, 5, 0.55f},
        {kSponge, {-104.79f, 44.00f}, 10},
        {"Sounds/fW_Red.plist", {480.0f, 320.0f}, 22},
        {"main/bird1.png", {1024.23f, 498.00f}, 20},
    };
    // Joined into one list so that a single comparison covers the order across the whole layer,
    // with the trees between the two backgrounds.
    rows.insert(rows.end(), rest.begin(), rest.end());

    expectLayout(layer(), rows);
    EXPECT_EQ(mouth_->worldBoundingBox().width, 40.0f);
    EXPECT_FALSE(particles("Sounds/fW_Red.plist").front()->isActive());
    EXPECT_EQ(host().count("showAddBanner"), 1u);
    EXPECT_EQ(host().count("hideAddBanner"), 0u);
    EXPECT_EQ(layer()->className(), "AnimalScene");

    // The four buttons, in menu order, as they start.
    const std::vector<std::tuple<engine::MenuItemImage*, Vec2, bool, bool>> buttons{
        {feeding_, {894.48f, 420.00f}, true, true},
        {washing_, {896.17f, 304.00f}, false, true},
        {eggsButton_, {896.79f, 192.00f}, false, true},
        {next_, {897.48f, 502.00f}, true, false},
    };
    for (const auto& [b, at, enabled, visible] : buttons) {
        EXPECT_EQ(b->position(), at);
        EXPECT_EQ(b->isEnabled(), enabled);
        EXPECT_EQ(b->isVisible(), visible);
        EXPECT_EQ(b->pressedTexture(), b->normalTexture());
    }
    // A running action marks the button whose turn it is. It moves on with the steps: from feeding
    // to washing and then to the eggs.
    EXPECT_EQ(feeding_->numberOfRunningActions(), 1u);
    EXPECT_EQ(washing_->numberOfRunningActions(), 0u);
}

TEST_F(AnimalTest, AmbientLoopsKeepTheirTimings) {
    startYard();
    engine::Sprite* hen = sprite("lake scene/hen/1.png");
    engine::Sprite* chick = sprite("animal scene/chick/1.png");
    engine::Sprite* tree1 = sprite("animal scene/tree-1.png");
    ASSERT_TRUE(hen && chick && tree1);
    struct Moment {
        double at;  // seconds since the build
        std::function<void()> check;
    };
    // Times count from the build and never go down, so one run of the clock serves the whole
    // table. Entries with the same time check separate facts about the same moment.
    const std::vector<Moment> moments{
        {0.31, [&] { EXPECT_EQ(hen->textureFile(), "lake scene/hen/2.png"); }},
        {0.31, [&] { EXPECT_EQ(chick->textureFile(), "animal scene/chick/2.png"); }},
        {2.0, [&] { EXPECT_NEAR(tree1->rotation(), -4.0f, 1e-3f); }},
        {4.0, [&] { EXPECT_NEAR(tree1->rotation(), 4.0f, 1e-3f); }},
        {15.0,
         [&] {
             // The far end of the chick's walk. It still faces its outward way here and has
             // turned, in flip and rotation, by 16.02 s.
             EXPECT_TRUE(near(chick->position(), {780.61f, 216.00f}));
         }},
        {15.0, [&] { EXPECT_TRUE(chick->isFlippedX()); }},
        {16.02, [&] { EXPECT_FALSE(chick->isFlippedX()); }},
        {16.02, [&] { EXPECT_EQ(chick->rotation(), -50.0f); }},
        {20.02,
         [&] {
             EXPECT_TRUE(near(hen->position(), {841.69f, 120.00f}));
         }},
        {20.02, [&] { EXPECT_TRUE(hen->isFlippedX()); }},
        {32.02,
         [&] {
             // The chick does not come back to where it was built: it stops at x 681.27, 10 units
             // left of its starting 691.27. The wider tolerance of 0.5 applies to this point
             // alone.
             EXPECT_TRUE(near(chick->position(), {681.27f, 114.00f}, 0.5f));
         }},
        {32.02, [&] { EXPECT_TRUE(chick->isFlippedX()); }},
        {32.02, [&] { EXPECT_EQ(chick->rotation(), 0.0f); }},
        {42.02, [&] { EXPECT_FALSE(hen->isFlippedX()); }},
    };
    atSeconds(moments, [](const Moment& m) { m.check(); });
}

// --- the whole activity ----------------------------------------------------------------------

TEST_F(AnimalTest, PlayedToTheEndMarksTheYardAndReturnsToTheMap) {
    startYard();
    feed();
    EXPECT_FALSE(grass_->isVisible());
    EXPECT_TRUE(washing_->isEnabled());

    wash();
    EXPECT_TRUE(eggsButton_->isEnabled());
    // The sponge was still lying on the lower patch when the last step counted, so it is finishing
    // the washing, not leaving the patch, that ends the loop.
    EXPECT_EQ(rubLoops(), 0);
    // The sponge rests for 1 s and then takes 1 s to slide out, so both have to pass before its
    // position is checked.
    advance(2.0);
    EXPECT_TRUE(near(sponge_->position(), {-104.79f, 44.00f}));

    press(eggsButton_);
    EXPECT_TRUE(next_->isVisible());
    EXPECT_EQ(eggs_->textureFile(), "animal scene/eggs/7.png");
    // The first press on the eggs reveals the next button but changes no scene. Leaving happens on
    // that button, and so does setting the two flags.
    EXPECT_TRUE(replacements().empty());

    press(next_);
    EXPECT_TRUE(AnimalScene::AnimalPlayed);
    EXPECT_FALSE(MainScene::gameStart);
    expectLeftForMap();
}

// --- feeding ---------------------------------------------------------------------------------

TEST_F(AnimalTest, GrassCannotBePickedBeforeTheFeedingButton) {
    startYard();
    // Drops whatever the build played, so that the empty list below speaks for this touch alone.
    clearSounds();
    const Vec2 from = centre(grass_);
    down(from);
    glide(from, centre(mouth_));
    up(centre(mouth_));
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(grass_->position(), kGrassHome);
}

TEST_F(AnimalTest, GrassReleasedShortOfTheMouthGoesHomeEveryTime) {
    startYard();
    press(feeding_);
    EXPECT_TRUE(arrow_->isVisible());
    // Repeated because the grass must be just as ready to be picked up after a failed try as it
    // was the first time. The start point is read afresh on each round.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        clearSounds();
        const Vec2 from = centre(grass_);
        // Up and to the right: away from the mouth, which lies down and to the left.
        const Vec2 shortOfIt{from.x + 120.0f, from.y + 60.0f};
        down(from);
        EXPECT_EQ(plays("Sounds/click.mp3"), 1);
        glide(from, shortOfIt);
        EXPECT_EQ(grass_->position(), shortOfIt);
        // While the grass is held the arrow points at the mouth, 50 above its centre: 378 + 50 =
        // 428. On release it goes back to 50 above the grass: 404 + 50 = 454.
        EXPECT_EQ(arrow_->position(), (Vec2{574.23f, 428.00f}));
        // If the boxes met here, the grass would have arrived and the release below would not test
        // the way home.
        ASSERT_FALSE(overlaps(grass_, mouth_));
        up(shortOfIt);
        EXPECT_EQ(plays("Sounds/tool_back_to_place.mp3"), 1);
        EXPECT_EQ(grass_->position(), kGrassHome);
        EXPECT_EQ(arrow_->position(), (Vec2{654.08f, 454.00f}));
    }
}

TEST_F(AnimalTest, GrassArrivesOnTheMoveThatFirstTouchesTheMouth) {
    startYard();
    press(feeding_);
    down(centre(grass_));
    // Just right of the zone, then one unit further left so the boxes share one unit.
    const float halfWidth = grass_->worldBoundingBox().width / 2;
    const engine::Rect zoneBox = mouth_->worldBoundingBox();
    // The grass is placed by its centre, so half its width is added to the zone's right edge. With
    // that edge at 594.23, its left side lies at 594.73, a gap of 0.5, and then at 593.73, an
    // overlap of 0.5.
    const Vec2 apart{zoneBox.maxX() + halfWidth + 0.5f, zoneBox.midY()};
    const Vec2 touching{zoneBox.maxX() + halfWidth - 0.5f, zoneBox.midY()};
    move(apart);
    EXPECT_TRUE(looping().empty());
    move(touching);
    EXPECT_EQ(looping(), std::vector<std::string>{"Sounds/eat.mp3"});
    EXPECT_FALSE(arrow_->isVisible());
    // Once the grass has arrived the finger no longer carries it, and the release does not count
    // as a failed try, so no return sound is played.
    move({100.0f, 100.0f});
    EXPECT_EQ(grass_->position(), touching);
    up({100.0f, 100.0f});
    EXPECT_EQ(plays("Sounds/tool_back_to_place.mp3"), 0);
}

TEST_F(AnimalTest, EatingTakesTwoPointTwoSecondsPictureByPicture) {
    startYard();
    press(feeding_);
    down(centre(grass_));
    move(centre(mouth_));
    up(centre(mouth_));
    // Clears the record of sounds played but leaves running loops alone: the table below still
    // expects the eating loop.
    clearSounds();
    struct Step {
        int frame;  // frames since the grass reached the mouth
        const char* picture;
        bool eating;
    };
    // At 60 frames a second, 2.2 s is 132 frames. The second picture comes at frame 30, the others
    // follow 18 frames apart (48, 66, 84, 102), and the last one stays for 30 more. Rows one frame
    // before a change, such as 29 and 131, catch a change that comes early.
    const std::vector<Step> steps{
        {12, "animal scene/eating animation/grass/1.png", true},
        {29, "animal scene/eating animation/grass/1.png", true},
        {30, "animal scene/eating animation/grass/2.png", true},
        {48, "animal scene/eating animation/grass/3.png", true},
        {66, "animal scene/eating animation/grass/4.png", true},
        {84, "animal scene/eating animation/grass/5.png", true},
        {102, "animal scene/eating animation/grass/6.png", true},
        {131, "animal scene/eating animation/grass/6.png", true},
        {132, "animal scene/eating animation/grass/6.png", false},
    };
    atFrames(steps, [&](const Step& s) {
        EXPECT_EQ(grass_->textureFile(), s.picture);
        EXPECT_EQ(grass_->isVisible(), s.eating);
        EXPECT_EQ(looping().size(), s.eating ? 1u : 0u);
        EXPECT_EQ(washing_->isEnabled(), !s.eating);
    });
    // The grass does not stay where it was dropped: during the eating it has moved to a point
    // 46.05 right of the mouth's centre and 4 below it.
    EXPECT_EQ(grass_->position(), (Vec2{620.28f, 374.00f}));
    EXPECT_EQ(stopAlls(), 1);
    EXPECT_EQ(plays("Sounds/sparkle.mp3"), 1);
    // Restarted; a stand-in without a definition has nothing to emit.
    const engine::ParticleSystem* sparkle = particles("Sounds/fW_Red.plist").front();
    EXPECT_EQ(sparkle->isActive(), sparkle->config().maxParticles > 0);
    EXPECT_EQ(washing_->numberOfRunningActions(), 1u);
}

// --- washing ---------------------------------------------------------------------------------

TEST_F(AnimalTest, RubSoundFollowsTheSpongeOnAndOffEachPatch) {
    startYard();
    feed();
    bringSponge();
    const Vec2 upper = pointTouching(sponge_, upperDirt_, lowerDirt_);
    const Vec2 lower = pointTouching(sponge_, lowerDirt_, upperDirt_);
    const Vec2 clear{400.0f, 200.0f};
    // The sponge at home must be clear of the upper patch, or its loop could already be running
    // before the first step.
    ASSERT_FALSE(sponge_->worldBoundingBox().intersectsRect(upperDirt_->worldBoundingBox()));

    struct Step {
        Vec2 to;
        int rubLoops;
    };
    // Uses single moves, not glides, so that no patch is touched on the way. Going straight from
    // upper to lower keeps the count at 1, because one loop ends and another starts in the same
    // move.
    const std::vector<Step> steps{
        {upper, 1}, {upper, 1}, {clear, 0}, {upper, 1}, {lower, 1}, {clear, 0}, {lower, 1},
    };
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        move(steps[i].to);
        EXPECT_EQ(rubLoops(), steps[i].rubLoops);
        // Records an id when it differs from the last one seen. The sounds start at steps 0, 3, 4
        // and 6, which gives 4 ids; step 1 stays on the patch and keeps its sound.
        for (const auto& p : runtime().audio().loopingEffects())
            if (ids.empty() || ids.back() != p.id) ids.push_back(p.id);
    }
    // Every return to a patch starts a sound of its own.
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(plays(kRub), 4);

    const std::uint8_t upperLeft = upperDirt_->opacity();
    up(lower);
    EXPECT_EQ(rubLoops(), 0);
    EXPECT_EQ(sponge_->position(), kSpongeHome);
    EXPECT_EQ(plays("Sounds/tool_back_to_place.mp3"), 1);
    // Letting go does not bring the dirt back. The upper patch was touched by three moves, so it
    // stays at 255 - 9 = 246.
    EXPECT_EQ(upperDirt_->opacity(), upperLeft);
    EXPECT_EQ(upperDirt_->opacity(), 255 - 3 * 3);
}

TEST_F(AnimalTest, RubSoundStartsAgainWhenTheNextTouchGoesStraightOntoAPatch) {
    startYard();
    feed();
    bringSponge();
    const Vec2 upper = pointTouching(sponge_, upperDirt_, lowerDirt_);
    move(upper);
    up(upper);
    ASSERT_EQ(rubLoops(), 0);

    // The release has to clear the record of which patch was being touched. If it did not, this
    // move would look like the same contact going on and no sound would start.
    down(centre(sponge_));
    move(upper);
    EXPECT_EQ(rubLoops(), 1);
    up(upper);
    EXPECT_EQ(rubLoops(), 0);
}

TEST_F(AnimalTest, EachPatchTakesEightyFourRubStepsAndWashingNeedsBoth) {
    startYard();
    feed();
    bringSponge();
    const Vec2 upper = pointTouching(sponge_, upperDirt_, lowerDirt_);
    const Vec2 lower = pointTouching(sponge_, lowerDirt_, upperDirt_);

    scrub(upper, 83);
    EXPECT_EQ(upperDirt_->opacity(), 6);
    scrub(upper, 1);
    EXPECT_EQ(upperDirt_->opacity(), 3);
    // Past 84 steps the value must hold at 3, so a child can go on rubbing a clean patch without
    // changing it.
    scrub(upper, 200);
    EXPECT_EQ(upperDirt_->opacity(), 3);
    EXPECT_EQ(lowerDirt_->opacity(), 255);
    // The upper patch alone never finishes the step.
    EXPECT_FALSE(eggsButton_->isEnabled());
    EXPECT_EQ(plays("Sounds/sparkle.mp3"), 1);  // the one from feeding

    scrub(lower, 83);
    EXPECT_EQ(lowerDirt_->opacity(), 6);
    EXPECT_FALSE(eggsButton_->isEnabled());
    clearSounds();
    scrub(lower, 1);
    EXPECT_EQ(lowerDirt_->opacity(), 3);
    EXPECT_TRUE(eggsButton_->isEnabled());
    EXPECT_EQ(eggsButton_->numberOfRunningActions(), 1u);
    EXPECT_EQ(plays("Sounds/sparkle.mp3"), 1);
    EXPECT_EQ(rubLoops(), 0);
    EXPECT_FALSE(arrow_->isVisible());

    // The sponge no longer follows, is not put back, and leaves after 1 s + 1 s.
    const Vec2 last{lower.x + 0.5f, lower.y};  // where the last scrub left it
    move({500.0f, 300.0f});
    up({500.0f, 300.0f});
    EXPECT_EQ(sponge_->position(), last);
    EXPECT_EQ(plays("Sounds/tool_back_to_place.mp3"), 0);
    advance(1.0);
    EXPECT_EQ(sponge_->position(), last);
    advance(1.0);
    EXPECT_TRUE(near(sponge_->position(), {-104.79f, 44.00f}));
    clearSounds();
    down(centre(sponge_));
    EXPECT_EQ(plays("Sounds/click.mp3"), 0);
}

TEST_F(AnimalTest, OneMoveOverBothPatchesIsARubStepForEach) {
    // A sponge tall enough to cover both patches at once.
    overridePicture(kSponge, 80, 400);
    // The picture size has to be replaced before the scene is built, because the sponge is created
    // from it.
    startYard();
    feed();
    bringSponge();
    const engine::Rect u = upperDirt_->worldBoundingBox();
    const engine::Rect l = lowerDirt_->worldBoundingBox();
    const Vec2 between{(u.midX() + l.midX()) / 2, (u.midY() + l.midY()) / 2};
    move(between);
    ASSERT_TRUE(overlaps(sponge_, upperDirt_));
    ASSERT_TRUE(overlaps(sponge_, lowerDirt_));
    EXPECT_EQ(rubLoops(), 2);
    // The move onto the midpoint was already one rub step for each patch, so 83 more make 84 and
    // bring both to 3 together.
    scrub(between, 83);
    EXPECT_EQ(upperDirt_->opacity(), 3);
    EXPECT_EQ(lowerDirt_->opacity(), 3);
    EXPECT_TRUE(eggsButton_->isEnabled());
}

// --- eggs ------------------------------------------------------------------------------------

TEST_F(AnimalTest, EggsButtonCyclesThePicturesWithASparkleEachPress) {
    startYard();
    feed();
    wash();
    // The nest starts with picture 6, so the first press shows 7 and the next one wraps to 1. Nine
    // presses go past the wrap twice.
    const std::vector<int> pictures{7, 1, 2, 3, 4, 5, 6, 7, 1};
    // The trailing underscore keeps the counter from hiding the harness method press, which is
    // called inside the loop.
    for (std::size_t press_ = 0; press_ < pictures.size(); ++press_) {
        SCOPED_TRACE("press " + std::to_string(press_ + 1));
        clearSounds();
        press(eggsButton_);
        EXPECT_EQ(eggs_->textureFile(),
                  "animal scene/eggs/" + std::to_string(pictures[press_]) + ".png");
        EXPECT_EQ(plays("Sounds/button_press 2.mp3"), 1);
        EXPECT_EQ(plays("Sounds/sparkle.mp3"), 1);
        EXPECT_TRUE(eggsButton_->isEnabled());
        EXPECT_EQ(eggsButton_->numberOfRunningActions(), 0u);
        EXPECT_FLOAT_EQ(eggsButton_->scale(), 1.0f);
        EXPECT_TRUE(next_->isVisible());
        frames(1);
    }
    // However often the eggs are pressed, the yard is not marked as played; that waits for the
    // next button.
    EXPECT_FALSE(AnimalScene::AnimalPlayed);
}

}  // namespace
}  // namespace dalewick
