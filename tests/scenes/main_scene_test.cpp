/*
 * Checks the main menu: what it does on being built, what its buttons and characters do when
 * tapped, and where its looping animations stand at given frames. Taps go through the engine's
 * touch path at points worked out from the sprites' current boxes, and results are read from the
 * recorded sounds, host calls and replacements. The animation tests count frames from the start of
 * the scene at 60 to the second, so their tables must be walked in rising frame order. Sprites are
 * found by picture file, which is why loops that swap pictures need a second name to search for.
 */
#include "scenes/navigation/main_scene.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>

#include "navigation_fixture.h"
#include "scenes/navigation/loading_scene.h"
#include "store_links.h"

namespace dalewick::testing {
namespace {

using ::testing::ElementsAre;

// Names as the progress flag table spells them, including the small w in waterMelonPlayed; a name
// that does not match fails in boolFlag. A new played flag that the play button should clear has
// to be added here to be checked.
constexpr std::array<std::string_view, 9> kPlayedFlags{"AnimalScene::AnimalPlayed",
                                                       "GarageScene::GaragePlayed",
                                                       "GrapesScene::GrapesPlayed",
                                                       "HomeRepairingScene::HomePlayed",
                                                       "LakeScene::LakePlayed",
                                                       "MarketScene::MarketPlayed",
                                                       "PlantScene::FlowerPlayed",
                                                       "RoomCleaningScene::RoomPlayed",
                                                       "WaterMelonScene::waterMelonPlayed"};

// Sprites that react to touches. pointOnlyIn keeps clear of these boxes, so a new touchable sprite
// belongs in the list, or a tap meant for one node could set off another as well.
constexpr std::array<std::string_view, 7> kTouchTested{"main/play-button.png",
                                                       "main/more-games.png",
                                                       "main/rate-us-button.png",
                                                       "main/characters/1/character.png",
                                                       "main/characters/2/character.png",
                                                       "main/characters/3/character.png",
                                                       "main/characters/4/character.png"};

class MainSceneTest : public NavigationTest {
  protected:
    void open() { run(MainScene::createScene()); }

    // Looks the sprites up afresh on each call, so the pointers belong to the running screen and
    // not to one that a restart destroyed.
    std::vector<const engine::Node*> touchTested() {
        std::vector<const engine::Node*> nodes;
        for (auto file : kTouchTested) nodes.push_back(sprite(file));
        return nodes;
    }
    // Taps the node at a point that no other touch-tested node covers, read from its box now.
    void tapOnly(std::string_view file) { tap(pointOnlyIn(*sprite(file), touchTested())); }
};

// The timeline holds host calls and sounds in one sequence, so the banner has to come before the
// audio calls. The match is exact: an extra call or a changed order fails. No frame is run, so
// this is the work of building and entering the scene alone.
TEST_F(MainSceneTest, BuildShowsBannerThenStartsMusicBeforeAnything) {
    open();
    EXPECT_EQ(screen()->className(), "MainScene");
    EXPECT_THAT(timeline_, ElementsAre("host showAddBanner", "sound stopAll",
                                       "music play Sounds/background music.mp3 looping",
                                       "music volume 0.500000"));
}

// Coming back to the menu must not wipe progress; that is left to the play button.
TEST_F(MainSceneTest, BuildingLeavesTheProgressFlagsAlone) {
    boolFlag("LakeScene::LakePlayed") = true;
    boolFlag("MainScene::gameStart") = true;
    LoadingScene::sceneNum = 2;
    open();
    EXPECT_TRUE(boolFlag("LakeScene::LakePlayed"));
    EXPECT_TRUE(MainScene::gameStart);
    EXPECT_EQ(LoadingScene::sceneNum, 2);
}

TEST_F(MainSceneTest, PlayClearsEveryPlayedFlagAndGoesToTheLoadingScreen) {
    // Everything starts at the opposite of what the tap should leave, so a value that was never
    // written shows up.
    for (auto name : kPlayedFlags) boolFlag(name) = true;
    MainScene::gameStart = false;
    LoadingScene::sceneNum = 2;
    open();

    tapOnly("main/play-button.png");

    for (auto name : kPlayedFlags) EXPECT_FALSE(boolFlag(name)) << name;
    EXPECT_TRUE(MainScene::gameStart);
    // 1 sends the loading screen on to SelectionScene; the 2 set above would have led to
    // WaterMelonScene.
    EXPECT_EQ(LoadingScene::sceneNum, 1);
    EXPECT_EQ(played("Sounds/bubble_pop-01.mp3"), 1u);
    ASSERT_EQ(replacements_.size(), 1u);
    EXPECT_EQ(replacements_[0].to, "LoadingScene");
    EXPECT_EQ(replacements_[0].kind, engine::TransitionKind::ProgressVertical);
    EXPECT_FLOAT_EQ(replacements_[0].duration, 0.5f);
}

TEST_F(MainSceneTest, StoreButtonsOpenTheirLinksAndStay) {
    open();
    struct Case {
        std::string_view button;
        std::string_view link;
    };
    const std::array<Case, 2> cases{{
        {"main/more-games.png", kDeveloperLink},
        {"main/rate-us-button.png", kRatingLink},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const std::size_t before = hostCalls().log().size();
        tapOnly(c.button);
        // Exactly one new host call per tap, so the button asks the host for nothing besides the
        // link.
        ASSERT_EQ(hostCalls().log().size(), before + 1);
        EXPECT_EQ(hostCalls().log().back().name, "openURL");
        EXPECT_EQ(hostCalls().log().back().arg, c.link);
    }
    // Both buttons share this sound: one tap on each makes two.
    EXPECT_EQ(played("Sounds/bubble_pop-02.mp3"), 2u);
    EXPECT_TRUE(replacements_.empty());
    EXPECT_FALSE(MainScene::gameStart);
}

// Touches are tested against each button's box on its own, and the first hit does not end the
// search. One tap therefore has to start the game and open the rating link.
TEST_F(MainSceneTest, TouchInsideTwoButtonsTriggersBoth) {
    open();
    // The pulses can make the boxes overlap; here the rate button sits on the play button.
    sprite("main/rate-us-button.png")->setPosition(sprite("main/play-button.png")->position());
    tap(centreOf(*sprite("main/play-button.png")));

    ASSERT_EQ(replacements_.size(), 1u);
    EXPECT_EQ(replacements_[0].to, "LoadingScene");
    EXPECT_EQ(hostCalls().count("openURL"), 1u);
    // The link is the last host call, so the rating button acts after whatever the play button's
    // handler asks of the host.
    EXPECT_EQ(hostCalls().log().back().arg, kRatingLink);
}

// Each character is tapped at frames 0, 59 and 60 of its turn: the first laughs, the second is
// refused, the third laughs again because 60 frames make one second. The refused tap must not
// restart the lock, or the third would be refused too.
TEST_F(MainSceneTest, EachCharacterLaughsOncePerSecond) {
    open();
    struct Case {
        std::string_view character;
        std::string_view sound;
    };
    const std::array<Case, 4> cases{{{"main/characters/1/character.png", "Sounds/hahahab.mp3"},
                                     {"main/characters/2/character.png", "Sounds/hahaha.mp3"},
                                     {"main/characters/3/character.png", "Sounds/hahahab.mp3"},
                                     {"main/characters/4/character.png", "Sounds/hahaha.mp3"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        // Two characters share each sound, so the count is measured from here and not from zero.
        const std::size_t before = played(c.sound);
        tapOnly(c.character);
        EXPECT_EQ(played(c.sound), before + 1);
        frames(59);
        tapOnly(c.character);
        EXPECT_EQ(played(c.sound), before + 1) << "laughed again within 1 s";
        frames(1);
        tapOnly(c.character);
        EXPECT_EQ(played(c.sound), before + 2) << "still locked after 1 s";
        frames(60);
    }
    EXPECT_TRUE(replacements_.empty());
}

// The four taps come with no frame between them. One lock shared by them would let a single laugh
// through; separate locks give two of each sound.
TEST_F(MainSceneTest, CharactersHaveTheirOwnLaughLocks) {
    open();
    for (auto file : {"main/characters/1/character.png", "main/characters/2/character.png",
                      "main/characters/3/character.png", "main/characters/4/character.png"})
        tapOnly(file);
    EXPECT_EQ(played("Sounds/hahahab.mp3"), 2u);
    EXPECT_EQ(played("Sounds/hahaha.mp3"), 2u);
}

// Where the loops have taken their nodes after some frames.
TEST_F(MainSceneTest, LoopsReachTheirPoints) {
    open();
    // Expected points are written as sums where that shows the movement: 113.24 + 5 is the lens
    // moved 5 from its place, and the bird's and cloud's points are the halves between the two
    // ends of their paths.
    struct Case {
        std::string_view file;
        std::uint64_t frame;
        engine::Vec2 at;
    };
    // The positions of children are in their character's space.
    const std::array<Case, 9> cases{{
        {"main/characters/1/eye-lens.png", 30, {113.24f + 5, 332.00f}},
        {"main/characters/2/eye lens.png", 60, {136.90f - 5, 326.00f - 3}},
        {"main/characters/4/eye-lens.png", 60, {65.92f - 5, 212.00f}},
        {"main/characters/4/character.png", 24, {122.11f, 248.00f}},
        {"main/characters/4/character.png", 36, {122.11f, 198.00f}},
        {"main/characters/3/character.png", 324, {260.99f, 250.00f}},
        {"main/duck1.png", 1200, {544.23f, 270.00f}},
        {"main/bird1.png", 600, {(1024.23f - 50.23f) / 2, (498.00f + 480.00f) / 2}},
        {"main/cloud.png", 1500, {(-250.92f + 1200.92f) / 2, 570.00f}},
    }};
    std::uint64_t now = 0;
    std::vector<Case> sorted(cases.begin(), cases.end());
    // The engine only runs forward and the frame difference is unsigned, so the cases must be in
    // rising order; cases at the same frame simply run 0 frames more.
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
    for (const Case& c : sorted) {
        frames(c.frame - now);
        now = c.frame;
        SCOPED_TRACE(std::string(c.file) + " at frame " + std::to_string(c.frame));
        // Pictures swap in the loops, so the duck and bird are found by either picture.
        auto found = spritesShowing(c.file);
        if (found.empty() && c.file == "main/duck1.png") found = spritesShowing("main/duck2.png");
        if (found.empty() && c.file == "main/bird1.png") found = spritesShowing("main/bird2.png");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0]->position().x, c.at.x, 0.01f);
        EXPECT_NEAR(found[0]->position().y, c.at.y, 0.01f);
    }
}

TEST_F(MainSceneTest, DuckTurnsRoundAfterEachCrossing) {
    open();
    // Searches again on each call, since the picture showing may have changed in between. If
    // neither picture is found, at(0) throws and the test fails.
    auto duck = [&] {
        auto found = spritesShowing("main/duck1.png");
        if (found.empty()) found = spritesShowing("main/duck2.png");
        return found.at(0);
    };
    // 20 s across, 1 s rest, then it turns; 20 s back, then it turns again.
    frames(1259);
    // 21 s are 1260 frames, so frame 1259 is the last before the turn. The way back has no rest:
    // 1260 + 1200 puts the second turn at frame 2460.
    EXPECT_FALSE(duck()->isFlippedX());
    frames(1);
    EXPECT_TRUE(duck()->isFlippedX());
    frames(1199);
    EXPECT_TRUE(duck()->isFlippedX());
    frames(1);
    EXPECT_FALSE(duck()->isFlippedX());
}

TEST_F(MainSceneTest, CloudCComesBackFromFurtherLeft) {
    open();
    // Cloud C is the second "cloud-2" picture; after its first pass it restarts at -400.92, 570.
    frames(3000);
    auto clouds = spritesShowing("main/cloud-2.png");
    // Two sprites show this picture, so both are searched and no order between them is assumed.
    ASSERT_EQ(clouds.size(), 2u);
    const bool either = std::any_of(clouds.begin(), clouds.end(), [](engine::Sprite* s) {
        return std::fabs(s->position().x + 400.92f) < 0.01f && s->position().y == 570.00f;
    });
    EXPECT_TRUE(either);
}

TEST_F(MainSceneTest, BlinksHideTheClosedEyesThenShowThem) {
    open();
    constexpr std::string_view kEyes2 = "main/characters/2/close eyes.png";
    constexpr std::string_view kEyes3 = "main/characters/3/close-eyes.png";
    constexpr std::string_view kEyes4 = "main/characters/4/close eyes.png";
    struct Check {
        std::uint64_t frame;
        std::string_view file;
        int opacity;
    };
    // All three start hidden; 2 and 4 show after 3 s for 0.3 s, 3 after 2 s for 0.2 s.
    const std::array<Check, 12> checks{{
        {1, kEyes2, 0},
        {1, kEyes3, 0},
        {1, kEyes4, 0},
        {119, kEyes3, 0},
        {120, kEyes3, 255},
        {131, kEyes3, 255},
        {132, kEyes3, 0},
        {179, kEyes2, 0},
        {180, kEyes2, 255},
        {180, kEyes4, 255},
        {197, kEyes4, 255},
        {198, kEyes2, 0},
    }};
    std::uint64_t now = 0;
    for (const Check& c : checks) {
        frames(c.frame - now);
        now = c.frame;
        EXPECT_EQ(sprite(c.file)->opacity(), c.opacity) << c.file << " at frame " << c.frame;
    }
}

TEST_F(MainSceneTest, SmallButtonsAreFullSizeAfterTheirFirstPulse) {
    open();
    // The two small buttons start at 0.8, so reaching 1 later shows that the pulse really ran.
    EXPECT_FLOAT_EQ(sprite("main/more-games.png")->scale(), 0.8f);
    EXPECT_FLOAT_EQ(sprite("main/rate-us-button.png")->scale(), 0.8f);
    struct Check {
        std::uint64_t frame;
        std::string_view file;
    };
    // Each pulse lasts its two steps: 0.4 + 0.7 s, 0.7 + 0.8 s, 1 + 1 s.
    const std::array<Check, 3> checks{{{66, "main/more-games.png"},
                                       {90, "main/rate-us-button.png"},
                                       {120, "main/play-button.png"}}};
    std::uint64_t now = 0;
    for (const Check& c : checks) {
        frames(c.frame - now);
        now = c.frame;
        // The tolerance allows for float rounding in the scale at the end of a pulse.
        EXPECT_NEAR(sprite(c.file)->scale(), 1.0f, 1e-3f) << c.file;
    }
}

}  // namespace
}  // namespace dalewick::testing
