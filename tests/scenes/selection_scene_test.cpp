/*
 * Drives the selection scene through the navigation fixture and checks which pictures it shows,
 * when its labels answer and where each one leads. One table of nine places pairs a label with its
 * destination, item picture and played flag, and the tests loop over it, calling restart() before
 * each new case. Played flags and MainScene::gameStart are set before open(); frames() then moves
 * time on at 60 frames a second. Results are read from the sprites and from the sounds,
 * replacements and log lines the fixture holds.
 */
#include "scenes/navigation/selection_scene.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "navigation_fixture.h"
#include "scenes/navigation/loading_scene.h"
#include "scenes/navigation/main_scene.h"

namespace dalewick::testing {
namespace {

// Ties a label to what is expected of it: screen is compared with the target of a replacement,
// itemFile names a picture present in both sets, and flag is the key given to boolFlag(). The
// views point at string literals, so they stay valid for the whole run.
struct Place {
    int label;
    std::string_view screen;
    std::string_view itemFile;
    std::string_view flag;
};
// In name-label order.
constexpr std::array<Place, 9> kPlaces{{
    {1, "GrapesScene", "vineyard.png", "GrapesScene::GrapesPlayed"},
    {2, "MarketScene", "market.png", "MarketScene::MarketPlayed"},
    {3, "WaterMelonScene", "watermelon-field.png", "WaterMelonScene::waterMelonPlayed"},
    {4, "GarageScene", "garage.png", "GarageScene::GaragePlayed"},
    {5, "HomeRepairingScene", "home.png", "HomeRepairingScene::HomePlayed"},
    {6, "RoomCleaningScene", "cabin.png", "RoomCleaningScene::RoomPlayed"},
    {7, "LakeScene", "lake.png", "LakeScene::LakePlayed"},
    {8, "PlantScene", "flower-field.png", "PlantScene::FlowerPlayed"},
    {9, "AnimalScene", "animals.png", "AnimalScene::AnimalPlayed"},
}};

std::string firstSet(const Place& p) {
    return "selection scene/1/items/" + std::string(p.itemFile);
}
std::string secondSet(const Place& p) {
    return "selection scene/2/" + std::string(p.itemFile);
}
std::string labelFile(int n) {
    return "selection scene/1/names/" + std::to_string(n) + ".png";
}

class SelectionSceneTest : public NavigationTest {
  protected:
    void open() { run(SelectionScene::createScene()); }

    engine::Sprite* label(int n) { return sprite(labelFile(n)); }
    // The item of label 5 also ends in home.png, but its path carries a set folder in front, so
    // the two are different pictures.
    engine::Sprite* homeButton() { return sprite("home.png"); }

    // Taps label n where no other label and not the home button lies.
    void tapLabel(int n) {
        // A tap that also hit another label or the home button could add a second replacement and
        // upset the tests that expect exactly one.
        std::vector<const engine::Node*> others{homeButton()};
        for (const Place& p : kPlaces) others.push_back(label(p.label));
        tap(pointOnlyIn(*label(n), others));
    }

    // Whether the item shows its second-set picture (and exactly one of the two).
    ::testing::AssertionResult showsSecondSet(const Place& p, bool second) {
        // Counting both sets catches an item that is missing, drawn twice or shown in both sets: 0
        // + 0, 2 + 0 and 1 + 1 all fail here, before the question of which set arises.
        const auto first = spritesShowing(firstSet(p)).size();
        const auto other = spritesShowing(secondSet(p)).size();
        if (first + other != 1)
            return ::testing::AssertionFailure() << p.itemFile << ": " << first << " + " << other;
        if ((other == 1) != second)
            return ::testing::AssertionFailure()
                   << p.itemFile << " shows its " << (other ? "second" : "first") << "-set picture";
        return ::testing::AssertionSuccess();
    }

    // The first label whose activity can be started now.
    const Place* builtPlace(int skip = 0) {
        // Label 3 is passed over because it leads to LoadingScene first, so its replacement would
        // not name p.screen. skip falls only at places that pass both earlier tests: with skip 1
        // the first match is passed over and the second returned. Too few matches give null, which
        // callers must check.
        for (const Place& p : kPlaces)
            if (p.label != 3 && isBuilt(p.screen) && skip-- == 0) return &p;
        return nullptr;
    }

    // Returns the id of the first flood sound played, or 0 when there was none.
    std::uint32_t floodId() const {
        for (const Sound& s : sounds_)
            if (s.op == engine::SoundEvent::Op::Play && s.file == "Sounds/flood.mp3") return s.id;
        return 0;
    }
    std::size_t stopsOf(std::uint32_t id) const {
        return std::size_t(std::count_if(sounds_.begin(), sounds_.end(), [&](const Sound& s) {
            return s.op == engine::SoundEvent::Op::Stop && s.id == id;
        }));
    }
};

TEST_F(SelectionSceneTest, ItemPicturesFollowPlayedFlagAndNewGame) {
    struct Case {
        bool played;
        bool gameStart;
        bool secondSet;
    };
    // The second set is expected at opening only when a place is unplayed and no new game is
    // starting; either flag alone is enough for the first set.
    const std::array<Case, 4> cases{{
        {true, false, false},
        {false, false, true},
        {false, true, false},  // the flood changes them later
        {true, true, false},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "played " << c.played << ", new game " << c.gameStart);
        restart();
        for (const Place& p : kPlaces) boolFlag(p.flag) = c.played;
        MainScene::gameStart = c.gameStart;
        open();
        for (const Place& p : kPlaces) EXPECT_TRUE(showsSecondSet(p, c.secondSet));
    }
}

TEST_F(SelectionSceneTest, EachItemReadsItsOwnFlag) {
    for (const Place& played : kPlaces) {
        SCOPED_TRACE(played.flag);
        restart();
        boolFlag(played.flag) = true;
        open();
        // Both loops walk kPlaces by reference, so comparing addresses singles out the one place
        // whose flag is set.
        for (const Place& p : kPlaces) EXPECT_TRUE(showsSecondSet(p, &p != &played));
    }
}

// Checks each wave on the frame before it and on its own frame, so a change that comes one frame
// early or late fails. The played flags stay unset, which is why changed items end up in the
// second set.
TEST_F(SelectionSceneTest, FloodChangesItemsInThreeWavesAndFreesLabelsAtThirteenSeconds) {
    const Place* target = builtPlace();
    ASSERT_NE(target, nullptr);
    MainScene::gameStart = true;
    open();
    EXPECT_EQ(played("Sounds/flood.mp3"), 1u);
    const std::uint32_t flood = floodId();

    struct Wave {
        std::uint64_t frame;
        std::array<std::string_view, 3> items;
    };
    // At 60 frames a second the waves fall at 8, 9 and 11 seconds, and together they cover all
    // nine items.
    const std::array<Wave, 3> waves{{
        {480, {"animals.png", "flower-field.png", "vineyard.png"}},
        {540, {"cabin.png", "lake.png", "watermelon-field.png"}},
        {660, {"home.png", "garage.png", "market.png"}},
    }};
    std::set<std::string_view> changed;
    std::uint64_t now = 0;
    for (const Wave& w : waves) {
        SCOPED_TRACE(w.frame);
        // Stops one frame short of the wave: 479 frames for the first, then 540 - 1 - 480 = 59,
        // then 660 - 1 - 540 = 119.
        frames(w.frame - 1 - now);
        for (const Place& p : kPlaces) EXPECT_TRUE(showsSecondSet(p, changed.count(p.itemFile)));
        frames(1);
        now = w.frame;
        changed.insert(w.items.begin(), w.items.end());
        for (const Place& p : kPlaces) EXPECT_TRUE(showsSecondSet(p, changed.count(p.itemFile)));
    }

    // From frame 660 this runs 119 more, to the last frame on which the labels must still be
    // silent.
    frames(779 - now);
    tapLabel(target->label);
    EXPECT_TRUE(replacements_.empty()) << "a label answered during the flood";
    EXPECT_EQ(played("Sounds/click.mp3"), 0u);
    EXPECT_EQ(stopsOf(flood), 0u);

    frames(1);  // 13 s
    EXPECT_EQ(stopsOf(flood), 1u);
    engine::Node* water = sprite("selection scene/water layer.png");
    EXPECT_EQ(water->position(), (engine::Vec2{956.62f, 54.00f}));
    tapLabel(target->label);
    ASSERT_EQ(replacements_.size(), 1u);
    EXPECT_EQ(replacements_[0].to, target->screen);
}

// The layer is still opaque at 13 seconds, when the labels are freed, and must be gone 180 frames
// (3 seconds) later.
TEST_F(SelectionSceneTest, WaterLayerFadesOutAfterItsSweep) {
    MainScene::gameStart = true;
    open();
    engine::Node* water = sprite("selection scene/water layer.png");
    frames(780);
    EXPECT_EQ(water->opacity(), 255);
    frames(180);
    EXPECT_EQ(water->opacity(), 0);
}

TEST_F(SelectionSceneTest, HomeButtonWorksDuringTheFlood) {
    MainScene::gameStart = true;
    open();
    frames(60);
    tap(centreOf(*homeButton()));
    ASSERT_EQ(replacements_.size(), 1u);
    EXPECT_EQ(replacements_[0].to, "MainScene");
    EXPECT_EQ(replacements_[0].kind, engine::TransitionKind::FadeTilesBottomLeft);
    EXPECT_FLOAT_EQ(replacements_[0].duration, 0.5f);
    EXPECT_EQ(played("Sounds/click.mp3"), 0u);
    // Leaving early must not use up the new game, so the flag is still set after the tap.
    EXPECT_TRUE(MainScene::gameStart);

    // The tap only records the replacement; the transition and the new screen are looked at after
    // one more frame.
    frames(1);
    const engine::TransitionState* t = director().transition();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, engine::TransitionKind::FadeTilesBottomLeft);
    EXPECT_FLOAT_EQ(t->duration, 0.5f);
    EXPECT_EQ(screen()->className(), "MainScene");
}

TEST_F(SelectionSceneTest, WithoutANewGameThereIsNoFloodAndLabelsAnswerAtOnce) {
    const Place* target = builtPlace();
    ASSERT_NE(target, nullptr);
    open();
    EXPECT_EQ(played("Sounds/flood.mp3"), 0u);
    // 20 seconds is well past frame 960, by which the flood test has the layer swept and faded, so
    // a late start would show as a moved or faded layer.
    frames(1200);
    engine::Node* water = sprite("selection scene/water layer.png");
    EXPECT_EQ(water->position(), (engine::Vec2{42.25f, 1006.00f}));
    EXPECT_EQ(water->opacity(), 255);
    // Opens the scene again so that the tap comes with no frames run, which proves there is no
    // waiting time.
    restart();
    open();
    tapLabel(target->label);
    ASSERT_EQ(replacements_.size(), 1u);
    EXPECT_EQ(replacements_[0].to, target->screen);
}

TEST_F(SelectionSceneTest, EveryLabelLeadsToItsActivityOrSaysItIsNotBuilt) {
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(p.screen);
        restart();
        open();
        tapLabel(p.label);
        const std::string missing = "screen not built yet: " + std::string(p.screen);
        // A place that is not built must leave everything as it was: no replacement, no click and
        // sceneNum still 1, with a single log line as the only answer.
        if (!isBuilt(p.screen)) {
            EXPECT_TRUE(replacements_.empty());
            EXPECT_EQ(countLog(missing), 1u);
            EXPECT_EQ(played("Sounds/click.mp3"), 0u);
            EXPECT_EQ(LoadingScene::sceneNum, 1);
            continue;
        }
        EXPECT_EQ(countLog(missing), 0u);
        EXPECT_EQ(played("Sounds/click.mp3"), 1u);
        EXPECT_EQ(stopsOf(0), 1u) << "the flood sound (none here) is stopped first";
        ASSERT_EQ(replacements_.size(), 1u);
        // Label 3 alone goes by way of LoadingScene, with sceneNum set to 2 to tell it apart; the
        // others go straight to their screen and leave sceneNum at 1.
        const bool viaLoading = p.label == 3;
        EXPECT_EQ(replacements_[0].to, viaLoading ? "LoadingScene" : p.screen);
        EXPECT_EQ(replacements_[0].kind, engine::TransitionKind::ProgressVertical);
        EXPECT_FLOAT_EQ(replacements_[0].duration, 0.5f);
        EXPECT_EQ(LoadingScene::sceneNum, viaLoading ? 2 : 1);
        frames(1);
        const engine::TransitionState* t = director().transition();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->kind, engine::TransitionKind::ProgressVertical);
    }
}

TEST_F(SelectionSceneTest, OneTouchOnTwoLabelsAsksForBothInLabelOrder) {
    const Place* first = builtPlace(0);
    const Place* second = builtPlace(1);
    // A second match implies a first, so this one check covers both pointers.
    ASSERT_NE(second, nullptr);
    open();
    // Pictures of other sizes may overlap; here the later label is laid over the earlier one.
    label(second->label)->setPosition(label(first->label)->position());
    // The centre of the earlier label now lies inside both, so neither label may swallow the
    // touch: two replacements and two clicks are expected, the lower label first.
    tap(centreOf(*label(first->label)));
    ASSERT_EQ(replacements_.size(), 2u);
    EXPECT_EQ(replacements_[0].to, first->screen);
    EXPECT_EQ(replacements_[1].to, second->screen);
    EXPECT_EQ(played("Sounds/click.mp3"), 2u);
}

TEST_F(SelectionSceneTest, TwentyEightTreesInThreeKindsLeaveTheDropPoint) {
    open();
    // The counts add up to the whole wood: 14 + 3 + 11 = 28.
    const std::array<std::pair<std::string_view, std::size_t>, 3> kinds{{
        {"selection scene/1/items/tree-1.png", 14},
        {"selection scene/1/items/tree-2.png", 3},
        {"selection scene/1/items/tree-3.png", 11},
    }};
    for (const auto& [file, count] : kinds) {
        const auto trees = spritesShowing(file);
        EXPECT_EQ(trees.size(), count) << file;
        for (engine::Sprite* t : trees) {
            EXPECT_EQ(t->localZOrder(), 2);
            // A tree still at this point was never given a place of its own.
            EXPECT_NE(t->position(), (engine::Vec2{480.0f, 320.0f}));
        }
    }
    // Labels stand at 4 and trees at 2, so a tree cannot cover a label among the same parent's
    // children.
    for (const Place& p : kPlaces) EXPECT_EQ(label(p.label)->localZOrder(), 4);
}

TEST_F(SelectionSceneTest, BirdFliesAcrossHigherThanOnTheMenu) {
    open();
    // After 10 seconds the bird should be halfway between x 1024.23 and -50.23 and between y 498
    // and 550, which is (487, 524).
    frames(600);
    // The bird may be showing either of its two pictures at this moment, so the second is tried
    // when the first is not found.
    auto birds = spritesShowing("main/bird1.png");
    if (birds.empty()) birds = spritesShowing("main/bird2.png");
    ASSERT_EQ(birds.size(), 1u);
    EXPECT_NEAR(birds[0]->position().x, (1024.23f - 50.23f) / 2, 0.01f);
    EXPECT_NEAR(birds[0]->position().y, (498.00f + 550.00f) / 2, 0.01f);
}

}  // namespace
}  // namespace dalewick::testing
