// The room cleaning played as a child plays it: the lamp and the items, the spiders, the floor,
// the mirror, the stains and the way back.
#include "scenes/activities/room_cleaning/room_cleaning_scene.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "activity_harness.h"
#include "scenes/navigation/main_scene.h"

namespace dalewick {
namespace {

using engine::Vec2;
using testing::near;

// Plays the room scene by touch and checks how each cleaning stage unlocks the next. The fixture
// builds the room and keeps pointers to its nodes, and one helper per stage plays it through and
// asserts that the following button has opened. They must run in the order tidy, brushSpiders,
// scrubFloor, mendMirror and wipeStains. Progress here is counted in touch moves and not in
// frames: each rub takes 5 off an opacity that begins at 255. The tests either use the helpers to
// reach a stage or replace one with single steps to find the exact move that ends it.
constexpr const char* kSpiderBrush = "room/tools/brush-for-spider.png";
constexpr const char* kBrush = "room/tools/brush.png";
constexpr const char* kSponge = "room/tools/sponge.png";
constexpr const char* kRub = "Sounds/Rub 2.mp3";
constexpr const char* kClick = "Sounds/click.mp3";
constexpr const char* kBack = "Sounds/tool_back_to_place.mp3";
constexpr const char* kSparkle = "Sounds/sparkle.mp3";
constexpr const char* kButtonSound = "Sounds/button_press 2.mp3";
// Indexed by item, not from left to right: items 1 to 4 go back to these places when they are let
// go short of the basket. The basket places below use the same index.
constexpr std::array<Vec2, 4> kFloorPlaces{
    {{608.45f, 28.00f}, {767.32f, 42.00f}, {877.18f, 34.00f}, {684.51f, 22.00f}}};
constexpr std::array<Vec2, 4> kBasketPlaces{
    {{868.73f, 134.00f}, {902.53f, 134.00f}, {863.66f, 136.00f}, {873.80f, 134.00f}}};
// A tool's arrival point and its return point are not always the same. The spider brush uses the
// low one for both and the brush the high one for both, while the sponge comes in low and goes
// back high.
constexpr Vec2 kLow{250.14f, 62.00f};    // where the spider brush and the sponge come in
constexpr Vec2 kHigh{250.14f, 162.00f};  // where the brush comes in and the sponge goes back
// Tools leave to the left, to the mirror image of the low point. The brush starts at y 162 but
// leaves to this point too, at y 62.
constexpr Vec2 kAway{-250.14f, 62.00f};
constexpr Vec2 kArrowLift{0.0f, 50.0f};
constexpr Vec2 kEmpty{400.0f, 560.0f};  // a point nothing lies on

// A new fixture is made for each test, and startRoom has to run before the other helpers because
// it fills in the pointers they use. The stage helpers check only that the next stage opened, and
// the finer details are left to the tests.
class RoomTest : public testing::ActivityHarness {
  protected:
    void startRoom() {
        // These flags are static and would carry over from one test to the next. gameStart begins
        // as true so that the full run can show it has been cleared by the end.
        RoomCleaningScene::RoomPlayed = false;
        MainScene::gameStart = true;
        start<RoomCleaningScene>();
        lamp_ = sprite("room/lamp.png");
        basketFront_ = sprite("room/wood baskit/baskit.png");
        floorDirt_ = sprite("room/dirt.png");
        spiderBrush_ = sprite(kSpiderBrush);
        brush_ = sprite(kBrush);
        sponge_ = sprite(kSponge);
        spiderButton_ = button("room/buttons/4.png");
        brushButton_ = button("room/buttons/3.png");
        mirrorButton_ = button("room/buttons/2.png");
        spongeButton_ = button("room/buttons/1.png");
        next_ = button("next.png");
        // All looked-up nodes end up in this list and are checked for null together, which lets
        // the helpers and tests use them directly.
        std::vector<const engine::Node*> all{
            lamp_,         basketFront_, floorDirt_,    spiderBrush_,  brush_, sponge_,
            spiderButton_, brushButton_, mirrorButton_, spongeButton_, next_};
        // Picture files are numbered from 1 and the arrays from 0, so item k comes from file k +
        // 1. The stains below follow the same rule.
        for (int k = 0; k < 4; ++k)
            items_[std::size_t(k)] = sprite("room/wood baskit/" + std::to_string(k + 1) + ".png");
        for (int k = 0; k < 3; ++k) {
            stains_[std::size_t(k)] = sprite("room/dirt/" + std::to_string(k + 1) + ".png");
            arrows_[std::size_t(k)] = sprite("arrow.png", k);
        }
        // The first mark is the one that counts: the brush has to touch it, and then all three
        // marks fade together.
        marks_ = {sprite("room/spider.png"), sprite("room/spider-2.png"), sprite("room/1.png")};
        cracks_ = {sprite("room/mirror-cracks.png"), sprite("room/mirror-cracks-2.png")};
        all.insert(all.end(), items_.begin(), items_.end());
        all.insert(all.end(), stains_.begin(), stains_.end());
        all.insert(all.end(), arrows_.begin(), arrows_.end());
        all.insert(all.end(), marks_.begin(), marks_.end());
        all.insert(all.end(), cracks_.begin(), cracks_.end());
        for (const engine::Node* n : all) ASSERT_NE(n, nullptr);
    }

    // A tap on the lamp, where it lies or stands.
    void tapLamp() {
        // The lamp reacts when the finger goes down and then starts to move, so its centre is read
        // again for the release.
        down(centre(lamp_));
        up(centre(lamp_));
    }
    // Item k dragged in small moves from its floor place onto the basket front and let go.
    void storeItem(int k) {
        // The start point is saved before the touch because the item moves with the finger.
        // Storing happens in the move that brings it onto the basket, so the release at the end
        // has nothing left to do.
        const Vec2 from = centre(items_[std::size_t(k)]);
        down(from);
        glide(from, centre(basketFront_));
        up(centre(basketFront_));
    }
    void tidy() {
        // With the lamp done first, the fourth stored item opens the spider stage in its own move.
        // If the lamp came last, one more move would be needed before the button unlocked.
        tapLamp();
        for (int k = 0; k < 4; ++k) storeItem(k);
        ASSERT_TRUE(spiderButton_->isEnabled());
    }

    // A tool's button pressed and the tool's 1 s slide in.
    void bring(engine::MenuItemImage* toolButton, const engine::Sprite* tool, Vec2 to) {
        // The target is passed in because the tools arrive at different heights. The button must
        // already be unlocked, or the tool stays away and the position check fails.
        press(toolButton);
        advance(1.0);
        ASSERT_TRUE(near(tool->position(), to));
    }

    void brushSpiders() {
        bring(spiderButton_, spiderBrush_, kLow);
        const Vec2 spider = pointTouching(spiderBrush_, marks_[0], marks_[1]);
        down(centre(spiderBrush_));
        glide(centre(spiderBrush_), spider);
        // 50 rubs of 5 take the opacity from 255 to 5, which ends the stage. Moves of the glide
        // that already touch the mark may add to this, so the helper promises that the stage is
        // over and not how many moves it took.
        scrub(spider, 50);
        up(spider);
        ASSERT_TRUE(brushButton_->isEnabled());
    }

    void scrubFloor() {
        bring(brushButton_, brush_, kHigh);
        down(centre(brush_));
        glide(centre(brush_), centre(floorDirt_));
        scrub(centre(floorDirt_), 50);
        up(centre(floorDirt_));
        ASSERT_TRUE(mirrorButton_->isEnabled());
    }

    void mendMirror() {
        // Each press mends one crack, and the second one also unlocks the sponge.
        press(mirrorButton_);
        press(mirrorButton_);
        ASSERT_TRUE(spongeButton_->isEnabled());
    }

    void wipeStains() {
        bring(spongeButton_, sponge_, kLow);
        Vec2 at = centre(sponge_);
        down(at);
        // All three stains are wiped in one touch. The variable at follows the finger so that each
        // glide starts where the last stain was left.
        for (const engine::Sprite* stain : stains_) {
            glide(at, centre(stain));
            at = centre(stain);
            scrub(at, 50);
        }
        up(at);
        ASSERT_TRUE(next_->isVisible());
    }

    // A tool whose stage is over, still under the finger: the finger no longer carries it, the
    // touch's end does not put it back, and it leaves after 1 s + 1 s.
    void expectLeavesWhenDone(const engine::Sprite* tool) {
        // Call this right after the move that ends a stage, with the finger still down, no time
        // passed and the sound log cleared since the last release. An earlier return sound still
        // in the log would fail the check below.
        const Vec2 last = tool->position();
        move(kEmpty);
        up(kEmpty);
        EXPECT_EQ(plays(kBack), 0);
        EXPECT_EQ(tool->position(), last);
        advance(1.0);
        EXPECT_EQ(tool->position(), last);
        advance(1.0);
        EXPECT_TRUE(near(tool->position(), kAway));
    }

    int rubLoops() const {
        int n = 0;
        for (const auto& f : looping()) n += f == kRub;
        return n;
    }

    // These pointers do not own anything; the nodes belong to the scene. They are null until
    // startRoom has looked them up.
    engine::Sprite* lamp_ = nullptr;
    engine::Sprite* basketFront_ = nullptr;
    engine::Sprite* floorDirt_ = nullptr;
    engine::Sprite* spiderBrush_ = nullptr;
    engine::Sprite* brush_ = nullptr;
    engine::Sprite* sponge_ = nullptr;
    std::array<engine::Sprite*, 4> items_{};
    std::array<engine::Sprite*, 3> stains_{};
    // The same three arrows serve several stages. At first one marks the lamp, one the first item
    // and the third is hidden; later they stand on the spider marks and then above the stains.
    std::array<engine::Sprite*, 3> arrows_{};
    std::array<engine::Sprite*, 3> marks_{};
    std::array<engine::Sprite*, 2> cracks_{};
    engine::MenuItemImage* spiderButton_ = nullptr;
    engine::MenuItemImage* brushButton_ = nullptr;
    engine::MenuItemImage* mirrorButton_ = nullptr;
    engine::MenuItemImage* spongeButton_ = nullptr;
    engine::MenuItemImage* next_ = nullptr;
};

// --- build -----------------------------------------------------------------------------------

TEST_F(RoomTest, BuildsEveryNodeInLayoutOrderWithEveryButtonLocked) {
    startRoom();
    const Vec2 mid{0.5f, 0.5f};
    // clang-format off
    const std::vector<testing::LayoutRow> rows{
        {"menu", {0, 0}, 20, 1.0f, {0, 0}},
        {"room/bg.png", {480.0f, 320.0f}, 0},
        {"room/sofa.png", {466.48f, 216.00f}, 2},
        {"room/sofa-2.png", {709.86f, 214.00f}, 2},
        {"room/mirror-cracks.png", {491.83f, 420.00f}, 2},
        {"room/mirror-cracks-2.png", {752.11f, 418.00f}, 2},
        {"room/dirt.png", {480.00f, 84.00f}, 1},
        {"room/table.png", {581.41f, 190.00f}, 3},
        {"room/spider.png", {821.41f, 632.00f}, 3},
        {"room/spider-2.png", {730.14f, 598.00f}, 3},
        {"room/1.png", {899.15f, 416.00f}, 3},
        {"room/dirt/1.png", {745.35f, 260.00f}, 3},
        {"room/dirt/2.png", {638.87f, 156.00f}, 3},
        {"room/dirt/3.png", {464.79f, 266.00f}, 3},
        {"room/wood baskit/baskit-2.png", {878.87f, 118.00f}, 3},
        {"room/wood baskit/baskit.png", {878.87f, 114.00f}, 5},
        {"room/wood baskit/5.png", {895.77f, 136.00f}, 4},
        {"room/wood baskit/6.png", {882.25f, 136.00f}, 4},
        {"room/wood baskit/7.png", {860.28f, 134.00f}, 4},
        {"room/wood baskit/1.png", kFloorPlaces[0], 4},
        {"room/wood baskit/2.png", kFloorPlaces[1], 4},
        {"room/wood baskit/3.png", kFloorPlaces[2], 4},
        {"room/wood baskit/4.png", kFloorPlaces[3], 4},
        {"room/lamp.png", {148.73f, 144.00f}, 4},
        {kSpiderBrush, kAway, 10},
        {kBrush, {-250.14f, 162.00f}, 10},
        {kSponge, kAway, 10},
        {"arrow.png", {148.73f, 194.00f}, 20},
        {"arrow.png", {608.45f, 88.00f}, 20},
        {"arrow.png", {899.15f, 466.00f}, 20, 1.0f, mid, false, false},
        {"Sounds/fW_Red.plist", {480.0f, 320.0f}, 22},
    };
    // clang-format on
    expectLayout(layer(), rows);
    // The lamp starts lying on its side, and the first tap brings this angle to 0.
    EXPECT_FLOAT_EQ(lamp_->rotation(), 80.0f);
    EXPECT_FALSE(particles("Sounds/fW_Red.plist").front()->isActive());
    EXPECT_EQ(host().count("showAddBanner"), 1u);
    EXPECT_EQ(host().count("hideAddBanner"), 0u);
    EXPECT_EQ(layer()->className(), "RoomCleaningScene");
    EXPECT_EQ(layer()->numberOfRunningActions(), 0u);

    // The buttons in menu order, each as it starts: the tool buttons shown but locked, the next
    // button hidden.
    const std::vector<std::tuple<engine::MenuItemImage*, Vec2>> buttons{
        {spiderButton_, {67.62f, 448.00f}}, {spongeButton_, {64.24f, 80.00f}},
        {brushButton_, {67.62f, 328.00f}},  {mirrorButton_, {65.93f, 202.00f}},
        {next_, {897.48f, 502.00f}},
    };
    // Buttons were added to the menu in a different order from the one they are used in: the
    // sponge button comes second although its stage is last. Rising ids confirm the order of
    // creation.
    const engine::Node* menu = spiderButton_->parent();
    ASSERT_EQ(menu->children().size(), buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const auto& [b, at] = buttons[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(b->parent(), menu);
        if (i > 0) {
            EXPECT_GT(b->id(), std::get<0>(buttons[i - 1])->id());
        }
        EXPECT_EQ(b->position(), at);
        // The two states are opposite for the next button and the tool buttons. The tool buttons
        // can be seen but are disabled, while the next button is enabled and only hidden.
        EXPECT_EQ(b->isEnabled(), b == next_);
        EXPECT_EQ(b->isVisible(), b != next_);
        EXPECT_EQ(b->pressedTexture(), b->normalTexture());
        EXPECT_EQ(b->numberOfRunningActions(), 0u);
    }
}

TEST_F(RoomTest, HintArrowsPulseFromTheBuildTheHiddenOneToo) {
    startRoom();
    struct Moment {
        double at;
        float scaleX, scaleY;
    };
    // The pulse swaps the squeezed axis every half second: first the width drops to 0.8, then the
    // height, then the width again.
    const std::vector<Moment> moments{{0.5, 0.8f, 1.0f}, {1.0, 1.0f, 0.8f}, {1.5, 0.8f, 1.0f}};
    atSeconds(moments, [&](const Moment& m) {
        for (const engine::Sprite* arrow : arrows_) {
            EXPECT_NEAR(arrow->scaleX(), m.scaleX, 1e-3f);
            EXPECT_NEAR(arrow->scaleY(), m.scaleY, 1e-3f);
        }
    });
}

// --- the whole activity ----------------------------------------------------------------------

TEST_F(RoomTest, PlayedToTheEndMarksTheRoomAndReturnsToTheMap) {
    startRoom();
    tidy();
    // A stored item needs 0.2 seconds to slide from where it met the basket to its own place
    // there.
    advance(0.2);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(near(items_[k]->position(), kBasketPlaces[k]));
    brushSpiders();
    scrubFloor();
    mendMirror();
    EXPECT_FALSE(cracks_[0]->isVisible());
    EXPECT_FALSE(cracks_[1]->isVisible());
    wipeStains();
    // The sponge waits one second and slides out in another, so two seconds see the last tool off.
    // The other two left during the later stages.
    advance(2.0);
    for (const engine::Sprite* tool : {spiderBrush_, brush_, sponge_})
        EXPECT_TRUE(near(tool->position(), kAway));
    EXPECT_TRUE(replacements().empty());

    press(next_);
    EXPECT_TRUE(RoomCleaningScene::RoomPlayed);
    EXPECT_FALSE(MainScene::gameStart);
    expectLeftForMap();
}

TEST_F(RoomTest, NothingButTheLampAndTheItemsAnswersAtTheStart) {
    startRoom();
    clearSounds();
    // Pressing covers both kinds of refusal, the four locked buttons and the hidden next button.
    for (auto* b : {spiderButton_, brushButton_, mirrorButton_, spongeButton_, next_}) press(b);
    EXPECT_EQ(plays(kButtonSound), 0);
    // The spider marks cannot be rubbed by the finger, nor the stains or the floor.
    for (const engine::Node* n : {marks_[0], stains_[0], floorDirt_}) {
        down(centre(n));
        // Dirt gives way to a tool and not to a bare finger, so these moves must leave the opacity
        // at 255 and make no sound.
        scrub(centre(n), 4);
        up(centre(n));
    }
    EXPECT_TRUE(sounds().empty());
    for (const engine::Sprite* n : {marks_[0], marks_[1], marks_[2], stains_[0], floorDirt_})
        EXPECT_EQ(n->opacity(), 255);
    EXPECT_TRUE(replacements().empty());
}

// --- tidying ---------------------------------------------------------------------------------

TEST_F(RoomTest, TheLampTappedOnceStandsUpWithItsSparkle) {
    startRoom();
    clearSounds();
    down(centre(lamp_));
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_EQ(plays(kClick), 1);
    EXPECT_TRUE(particles("Sounds/fW_Red.plist").front()->isActive());
    EXPECT_FALSE(arrows_[0]->isVisible());
    up(centre(lamp_));
    // The lamp needs 0.2 seconds to turn upright, and it moves to a new place while it does so.
    advance(0.2);
    EXPECT_NEAR(lamp_->rotation(), 0.0f, 1e-3f);
    EXPECT_TRUE(near(lamp_->position(), {30.42f, 266.00f}));

    // The log was not cleared, so counts still at 1 mean the second tap added nothing. The total
    // of two sounds also rules out any other sound.
    tapLamp();
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_EQ(plays(kClick), 1);
    EXPECT_TRUE(sounds().size() == 2u);
}

TEST_F(RoomTest, AnItemReleasedShortGoesBackToItsFloorPlace) {
    startRoom();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        engine::Sprite* item = items_[std::size_t(k)];
        clearSounds();
        down(centre(item));
        EXPECT_EQ(plays(kClick), 1);
        // A jump to a point clear of the basket carries the item without storing it. The arrow
        // moves over the basket at the same time, to show where the item belongs.
        move(kEmpty);
        EXPECT_EQ(item->position(), kEmpty);
        // The arrow goes over the basket when an item moves.
        EXPECT_EQ(arrows_[1]->position(), (Vec2{878.87f, 168.00f}));
        EXPECT_TRUE(arrows_[1]->isVisible());
        up(kEmpty);
        EXPECT_EQ(plays(kBack), 1);
        EXPECT_EQ(item->position(), kFloorPlaces[std::size_t(k)]);
        // Let go, it no longer follows.
        down(kEmpty);
        // A second touch checks that the release really let go. After a cancelled touch the same
        // moves would have carried the item along.
        move({300.0f, 500.0f});
        up({300.0f, 500.0f});
        EXPECT_EQ(item->position(), kFloorPlaces[std::size_t(k)]);
    }
}

TEST_F(RoomTest, AStoredItemSlidesToItsBasketPlaceAndCannotBePickedAgain) {
    startRoom();
    engine::Sprite* item = items_[1];
    const Vec2 from = centre(item);
    down(from);
    // The pick-up click is cleared away here, so what follows counts only the sounds of storing.
    clearSounds();
    glide(from, centre(basketFront_));
    ASSERT_EQ(plays(kSparkle), 1);
    EXPECT_FALSE(arrows_[1]->isVisible());
    // The item stops following at its first contact with the basket. Keeping that position lets
    // the test show later that it was not at its final place yet and really had to slide there.
    const Vec2 storedAt = item->position();
    EXPECT_TRUE(overlaps(item, basketFront_));
    up(centre(basketFront_));
    EXPECT_EQ(plays(kBack), 0);
    advance(0.2);
    EXPECT_TRUE(near(item->position(), kBasketPlaces[1]));
    EXPECT_NE(storedAt, kBasketPlaces[1]);

    clearSounds();
    // A stored item is out of play: pressing it makes no click, and dragging over it leaves it in
    // its place.
    down(centre(item));
    glide(centre(item), kEmpty);
    up(kEmpty);
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(near(item->position(), kBasketPlaces[1]));
    // Later drags move the hidden arrow but do not show it.
    down(centre(items_[0]));
    move(kEmpty);
    EXPECT_FALSE(arrows_[1]->isVisible());
    up(kEmpty);
}

TEST_F(RoomTest, OneTouchOnTwoOverlappingItemsCarriesBothAndEachIsStoredByItself) {
    // Items 1 and 4 wide enough to overlap on the floor.
    overridePicture("room/wood baskit/1.png", 120, 56);
    overridePicture("room/wood baskit/4.png", 120, 56);
    startRoom();
    ASSERT_TRUE(overlaps(items_[0], items_[3]));
    const Vec2 both = (centre(items_[0]) + centre(items_[3])) * 0.5f;

    // Released short, both go home, each to its own place with its own sound.
    clearSounds();
    down(both);
    EXPECT_EQ(plays(kClick), 2);
    move(kEmpty);
    up(kEmpty);
    EXPECT_EQ(plays(kBack), 2);
    EXPECT_EQ(items_[0]->position(), kFloorPlaces[0]);
    EXPECT_EQ(items_[3]->position(), kFloorPlaces[3]);

    clearSounds();
    down(both);
    EXPECT_EQ(plays(kClick), 2);
    move(kEmpty);
    // Both items centre themselves on the finger, so from here on they lie exactly on top of each
    // other. They still meet the basket separately, which gives two sparkles and two different
    // final places.
    EXPECT_EQ(items_[0]->position(), kEmpty);
    EXPECT_EQ(items_[3]->position(), kEmpty);
    glide(kEmpty, centre(basketFront_));
    EXPECT_EQ(plays(kSparkle), 2);
    up(centre(basketFront_));
    EXPECT_EQ(plays(kBack), 0);
    advance(0.2);
    EXPECT_TRUE(near(items_[0]->position(), kBasketPlaces[0]));
    EXPECT_TRUE(near(items_[3]->position(), kBasketPlaces[3]));
}

TEST_F(RoomTest, ACancelledTouchLeavesTheItemHeldWhereItIs) {
    startRoom();
    engine::Sprite* item = items_[0];
    down(centre(item));
    move(kEmpty);
    clearSounds();
    // Cancelling is not letting go: the item stays in mid-air without a sound and does not drift
    // home in the frames that follow.
    ASSERT_TRUE(runtime().touch(engine::TouchPhase::Cancelled, kEmpty));
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(item->position(), kEmpty);
    frames(10);
    EXPECT_EQ(item->position(), kEmpty);

    // Still held: the next touch carries it from wherever it begins.
    const Vec2 elsewhere{300.0f, 500.0f};
    down(elsewhere);
    EXPECT_EQ(plays(kClick), 0);
    // No click was heard because the item was never put down, but it still jumps to the finger
    // with the first move, however far away the touch began.
    move(elsewhere);
    EXPECT_EQ(item->position(), elsewhere);
    up(elsewhere);
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(item->position(), kFloorPlaces[0]);
}

// Whether the stage is complete is decided while a touch moves. A tap has no move, so neither the
// lamp tap nor the waiting second opens anything, and nor does the next touch going down.
TEST_F(RoomTest, TheLampTappedLastOpensTheSpiderStageOnTheNextMoveOfAnyTouch) {
    startRoom();
    for (int k = 0; k < 4; ++k) storeItem(k);
    EXPECT_FALSE(spiderButton_->isEnabled());
    tapLamp();
    advance(1.0);
    EXPECT_FALSE(spiderButton_->isEnabled());
    EXPECT_EQ(spiderButton_->numberOfRunningActions(), 0u);

    down(kEmpty);
    EXPECT_FALSE(spiderButton_->isEnabled());
    // The move goes to the point where the finger already is. That is enough, because the move
    // event counts and not the distance covered.
    move(kEmpty);
    EXPECT_TRUE(spiderButton_->isEnabled());
    EXPECT_EQ(spiderButton_->numberOfRunningActions(), 1u);
    up(kEmpty);
}

TEST_F(RoomTest, WithTheLampFirstTheLastStoredItemOpensTheSpiderStageInThatMove) {
    startRoom();
    tapLamp();
    for (int k = 0; k < 3; ++k) storeItem(k);
    EXPECT_FALSE(spiderButton_->isEnabled());
    const Vec2 from = centre(items_[3]);
    down(from);
    glide(from, centre(basketFront_));
    // Checked before the finger lifts, which shows that storing the last item is what opens the
    // stage and not the release.
    EXPECT_TRUE(spiderButton_->isEnabled());
    up(centre(basketFront_));

    // The spider brush button works once and brings the brush in 1 s.
    clearSounds();
    press(spiderButton_);
    EXPECT_EQ(plays(kButtonSound), 1);
    EXPECT_FALSE(spiderButton_->isEnabled());
    EXPECT_EQ(spiderButton_->numberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(spiderButton_->scale(), 1.0f);
    advance(1.0);
    EXPECT_TRUE(near(spiderBrush_->position(), kLow));
}

// --- spiders ---------------------------------------------------------------------------------

TEST_F(RoomTest, TheMarksFadeOnlyWhileTheSpiderBrushTouchesTheSpider) {
    startRoom();
    tidy();
    bring(spiderButton_, spiderBrush_, kLow);
    down(centre(spiderBrush_));
    // On the other two marks alone nothing fades.
    for (int k : {1, 2}) {
        // The point keeps the brush off the first mark. 10 rubs there would take off 50 if these
        // marks counted, so a full 255 shows that they do not.
        scrub(pointTouching(spiderBrush_, marks_[std::size_t(k)], marks_[0]), 10);
        for (const engine::Sprite* mark : marks_) EXPECT_EQ(mark->opacity(), 255);
    }
    // The arrows stand on the marks while the brush is dragged.
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(arrows_[k]->isVisible());
        EXPECT_EQ(arrows_[k]->position(), marks_[k]->position());
    }
    const Vec2 spider = pointTouching(spiderBrush_, marks_[0], marks_[1]);
    // 49 rubs leave 255 - 245 = 10, which is not yet clean. The 50th leaves 5, and the arrows, the
    // sparkle and the next button all change in that move.
    scrub(spider, 49);
    for (const engine::Sprite* mark : marks_) EXPECT_EQ(mark->opacity(), 10);
    EXPECT_FALSE(brushButton_->isEnabled());
    for (const engine::Sprite* arrow : arrows_) EXPECT_TRUE(arrow->isVisible());

    clearSounds();
    scrub(spider, 1);
    for (const engine::Sprite* mark : marks_) EXPECT_EQ(mark->opacity(), 5);
    for (const engine::Sprite* arrow : arrows_) EXPECT_FALSE(arrow->isVisible());
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_TRUE(brushButton_->isEnabled());
    EXPECT_EQ(brushButton_->numberOfRunningActions(), 1u);

    // Done: it follows no more, is not put back, and leaves after 1 s + 1 s.
    expectLeavesWhenDone(spiderBrush_);
}

TEST_F(RoomTest, TheSpiderBrushReleasedShortGoesBackLow) {
    startRoom();
    tidy();
    bring(spiderButton_, spiderBrush_, kLow);
    down(centre(spiderBrush_));
    scrub(pointTouching(spiderBrush_, marks_[0], marks_[1]), 3);
    clearSounds();
    up(kEmpty);
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(spiderBrush_->position(), kLow);
    // The third mark is read to show that rubbing the first one fades them all. It also shows that
    // the release keeps the progress of the three rubs.
    EXPECT_EQ(marks_[2]->opacity(), 255 - 3 * 5);
}

// --- floor -----------------------------------------------------------------------------------

TEST_F(RoomTest, TheRubSoundRunsOnlyWhileTheBrushOverlapsTheDirt) {
    startRoom();
    tidy();
    brushSpiders();
    bring(brushButton_, brush_, kHigh);
    down(centre(brush_));
    clearSounds();
    const Vec2 dirt = centre(floorDirt_);
    struct Step {
        Vec2 to;
        int rubLoops;
    };
    // The list enters the dirt, stays, leaves, stays away and enters again. Staying must not start
    // a second loop, so three moves on the dirt give three fading steps but only two starts of the
    // sound.
    const std::vector<Step> steps{{dirt, 1}, {dirt, 1}, {kEmpty, 0}, {kEmpty, 0}, {dirt, 1}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        move(steps[i].to);
        EXPECT_EQ(rubLoops(), steps[i].rubLoops);
    }
    EXPECT_EQ(plays(kRub), 2);
    EXPECT_EQ(floorDirt_->opacity(), 255 - 3 * 5);
    up(dirt);
    EXPECT_EQ(rubLoops(), 0);
    EXPECT_EQ(plays(kBack), 1);
    EXPECT_EQ(brush_->position(), kHigh);

    // The next touch goes straight onto the dirt: the sound starts again.
    down(centre(brush_));
    move(dirt);
    EXPECT_EQ(rubLoops(), 1);
    EXPECT_EQ(plays(kRub), 3);
    up(dirt);
}

// The cancel ends the looping sound as a release would, but it does not send the brush home, so
// the two effects are checked apart.
TEST_F(RoomTest, ACancelledTouchStopsTheRubButKeepsTheBrushInHand) {
    startRoom();
    tidy();
    brushSpiders();
    bring(brushButton_, brush_, kHigh);
    const Vec2 dirt = centre(floorDirt_);
    down(centre(brush_));
    move(dirt);
    ASSERT_EQ(rubLoops(), 1);
    clearSounds();
    ASSERT_TRUE(runtime().touch(engine::TouchPhase::Cancelled, dirt));
    EXPECT_EQ(rubLoops(), 0);
    EXPECT_EQ(plays(kBack), 0);
    EXPECT_EQ(brush_->position(), dirt);

    // The next touch carries it on and rubs again.
    down(kEmpty);
    move({dirt.x + 1.0f, dirt.y});
    EXPECT_EQ(brush_->position(), (Vec2{dirt.x + 1.0f, dirt.y}));
    EXPECT_EQ(rubLoops(), 1);
    // One step was rubbed before the cancel and one by the move just made. The cancel itself took
    // nothing off.
    EXPECT_EQ(floorDirt_->opacity(), 255 - 2 * 5);
    up(dirt);
}

TEST_F(RoomTest, FiftyRubStepsCleanTheFloorAndOpenTheMirror) {
    startRoom();
    tidy();
    brushSpiders();
    bring(brushButton_, brush_, kHigh);
    EXPECT_FALSE(brushButton_->isEnabled());
    const Vec2 dirt = centre(floorDirt_);
    down(centre(brush_));
    // The scrub starts directly on the dirt, without a glide, so that exactly 49 steps are counted
    // and the opacity is 10.
    scrub(dirt, 49);
    EXPECT_EQ(floorDirt_->opacity(), 10);
    EXPECT_FALSE(mirrorButton_->isEnabled());
    clearSounds();
    scrub(dirt, 1);
    EXPECT_EQ(floorDirt_->opacity(), 5);
    EXPECT_EQ(rubLoops(), 0);
    EXPECT_EQ(plays(kSparkle), 1);
    EXPECT_TRUE(mirrorButton_->isEnabled());
    EXPECT_EQ(mirrorButton_->numberOfRunningActions(), 1u);
    // The brush is still over the dirt here, but the stage has ended, so more moves must not bring
    // the rubbing sound back.
    scrub(dirt, 5);
    EXPECT_EQ(plays(kRub), 0);
    // It leaves low, not for the height it came from.
    expectLeavesWhenDone(brush_);
}

// --- mirror ----------------------------------------------------------------------------------

TEST_F(RoomTest, EachMirrorPressMendsOneCrack) {
    startRoom();
    tidy();
    brushSpiders();
    scrubFloor();
    clearSounds();
    press(mirrorButton_);
    EXPECT_FALSE(cracks_[0]->isVisible());
    EXPECT_TRUE(cracks_[1]->isVisible());
    // The button stays enabled after the first press because the second crack is still there. Its
    // pulse stops for good, which the two-second wait confirms.
    EXPECT_TRUE(mirrorButton_->isEnabled());
    EXPECT_EQ(mirrorButton_->numberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(mirrorButton_->scale(), 1.0f);
    EXPECT_FALSE(spongeButton_->isEnabled());
    EXPECT_EQ(plays(kSparkle), 1);
    advance(2.0);
    EXPECT_FLOAT_EQ(mirrorButton_->scale(), 1.0f);

    press(mirrorButton_);
    EXPECT_FALSE(cracks_[1]->isVisible());
    EXPECT_FALSE(mirrorButton_->isEnabled());
    EXPECT_TRUE(spongeButton_->isEnabled());
    EXPECT_EQ(spongeButton_->numberOfRunningActions(), 1u);
    EXPECT_EQ(plays(kSparkle), 2);
    EXPECT_EQ(plays(kButtonSound), 2);

    // With both cracks gone the button is locked, so a third press adds no sound.
    press(mirrorButton_);
    EXPECT_EQ(plays(kButtonSound), 2);
}

// --- stains ----------------------------------------------------------------------------------

TEST_F(RoomTest, TheSpongeComesInLowAndAfterItsFirstReleaseRestsHigh) {
    startRoom();
    tidy();
    brushSpiders();
    scrubFloor();
    mendMirror();
    bring(spongeButton_, sponge_, kLow);
    clearSounds();
    down(centre(sponge_));
    EXPECT_EQ(plays(kClick), 1);
    move(kEmpty);
    up(kEmpty);
    EXPECT_EQ(plays(kBack), 1);
    // The sponge arrived at y 62 but is put back at y 162, unlike the spider brush, which returns
    // to the height it came in at.
    EXPECT_EQ(sponge_->position(), kHigh);
}

TEST_F(RoomTest, EachStainTakesFiftyStepsAndTheLastShowsTheNextButtonInThatMove) {
    startRoom();
    tidy();
    brushSpiders();
    scrubFloor();
    mendMirror();
    bring(spongeButton_, sponge_, kLow);
    down(centre(sponge_));
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Each stain has its own opacity and its own 50 steps. 49 steps on this one must leave
        // exactly 10, so rubbing an earlier stain may not have faded it.
        scrub(centre(stains_[k]), 49);
        EXPECT_EQ(stains_[k]->opacity(), 10);
        // Every arrow stands 50 above its stain while the sponge is dragged.
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_EQ(arrows_[j]->position(), stains_[j]->position() + kArrowLift);
        EXPECT_TRUE(arrows_[k]->isVisible());
        EXPECT_FALSE(next_->isVisible());
        clearSounds();
        scrub(centre(stains_[k]), 1);
        EXPECT_EQ(stains_[k]->opacity(), 5);
        EXPECT_FALSE(arrows_[k]->isVisible());
        // Cleaning one stain hides just its own arrow. The next button and the sparkle wait for
        // the third stain and come in that same move.
        EXPECT_EQ(next_->isVisible(), k == 2);
        EXPECT_EQ(plays(kSparkle), k == 2 ? 1 : 0);
    }
    // The log was last cleared just before the final step, so a single entry means that the
    // sparkle was the only sound it made.
    EXPECT_TRUE(sounds().size() == 1u);
    expectLeavesWhenDone(sponge_);
    EXPECT_TRUE(replacements().empty());
}

}  // namespace
}  // namespace dalewick
