// Picture sizes against the layouts that use them: what a child must be able to reach,
// cover or tell apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <span>

#include "pack_fixture.h"

namespace dalewick::tools::testing {
namespace {

// Holds the picture sizes in the recipe against hard-coded places in a design space of 960 by 640
// units whose y axis points up. The usual path is that sizeOf reads a size from the recipe, boxAt
// turns it and a centre into edges, and those edges are compared with the screen or with another
// box. Edges that just meet count as intersecting, so tests that keep things apart demand a real
// gap, while the reach test accepts bare contact. The places are written out here by hand, some of
// them in two tables, so a change of layout has to be repeated in each table that holds the place.
struct Box {
    float x0, y0, x1, y1;
    bool intersects(const Box& o) const {
        return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
    }
};

// Serves both as a position and as a width and height; a value-initialised one, written {} in the
// tables, is 0, 0.
struct Pt {
    float x, y;
};

// The picture's size in design points at a scale; fails the test when the recipe lacks it.
Pt sizeOf(const std::string& name, float scale = 1) {
    const PictureSpec* p = pictureNamed(name);
    // A fatal ASSERT needs a function that returns void, so this only records the failure. The
    // caller goes on with a 0 by 0 picture, which can make its later checks fail too; the first
    // message is the one to follow.
    EXPECT_NE(p, nullptr) << name << " is not in the recipe";
    return p ? Pt{p->width * scale, p->height * scale} : Pt{0, 0};
}

// Places are centres throughout, so half the size goes to each side: 960 by 640 at 480, 320 gives
// the edges 0, 0, 960 and 640, exactly the screen.
Box boxAt(Pt centre, Pt size) {
    return {centre.x - size.x / 2, centre.y - size.y / 2, centre.x + size.x / 2,
            centre.y + size.y / 2};
}

// A background hung at 480, 320 may be exactly 960 by 640. The skies hang 14 units higher, at 334,
// so their lower edge reaches 0 only when they are at least 668 high.
TEST(PackLayout, BackgroundsCoverTheScreenAtTheirPlaces) {
    const struct {
        const char* name;
        Pt centre;
    } cases[] = {
        {"room/bg.png", {480, 320}},
        {"market scene/bg.png", {480, 320}},
        {"lake scene/bg/bg.png", {480, 320}},
        {"garage scene/bg/tree/bg.png", {480, 320}},
        {"plant scene/bg.png", {480, 320}},
        {"vineyard field scene/bg/bg.png", {480, 320}},
        {"loading scene/bg/1.png", {480, 320}},
        {"loading scene/bg/6.png", {480, 320}},
        {"selection scene/bg.png", {480, -1}},  // lower edge on the screen's bottom
        {"main/sky.png", {480, 334}},
        {"lake scene/bg/sky.png", {480, 334}},
    };
    for (const auto& c : cases) {
        const Pt size = sizeOf(c.name);
        // A negative y in the table is a marker, not a place: the picture is set on the bottom
        // edge by taking half its own height. One 700 high gets the centre 350 and spans 0 to 700,
        // so for such a row the height check comes down to being at least 640.
        const Pt centre{c.centre.x, c.centre.y < 0 ? size.y / 2 : c.centre.y};
        const Box b = boxAt(centre, size);
        EXPECT_LE(b.x0, 0) << c.name;
        EXPECT_GE(b.x1, 960) << c.name;
        EXPECT_LE(b.y0, 0) << c.name;
        EXPECT_GE(b.y1, 640) << c.name;
    }
}

// The same sky hangs at different heights, and each place asks something else of it. At 648 the
// centre is already above the screen, so only the lower edge can fall short; at 398 the upper edge
// needs 242 more units, which means a picture at least 484 high.
TEST(PackLayout, SkiesReachDownToTheGroundFromEveryPlaceTheyAreHung) {
    const struct {
        const char* sky;
        float y;
        const char* ground;
        Pt groundCentre;
    } cases[] = {
        {"lake scene/bg/sky.png", 648, "animal scene/bg-1`.png", {493.52f, 470}},
        {"lake scene/bg/sky.png", 648, "garage scene/bg/tree/bg.png", {480, 320}},
        {"lake scene/bg/sky.png", 648, "market scene/bg.png", {480, 320}},
        {"lake scene/bg/sky.png", 398, "lake scene/bg/bg.png", {480, 320}},
        {"home repairing/sky.png", 438, "home repairing/grass.png", {480, 354}},
        {"watermelon scene/bg/sky.png", 438, "watermelon scene/bg/grass-2.png", {480, 392}},
    };
    for (const auto& c : cases) {
        const Box sky = boxAt({480, c.y}, sizeOf(c.sky));
        // The whole spec is fetched here, not just the size, because the fill is needed as well.
        // It is the share of the height that is drawn, counted from the bottom: a ground 300 high
        // at centre 354 with a fill of 0.8 starts at 204 and its drawn part ends at 444.
        const PictureSpec* g = pictureNamed(c.ground);
        // Fatal, since the pointer is read on the next line; the rows after a missing ground are
        // then not checked in that run.
        ASSERT_NE(g, nullptr) << c.ground;
        // Where the ground's drawn part ends at the top.
        const float groundTop = c.groundCentre.y - g->height / 2.0f + g->height * g->fill;
        EXPECT_GE(sky.y1, 640) << c.sky << " at " << c.y << " leaves the top bare";
        // The sky has to go 10 units below the ground's drawn top, so that no bare strip can show
        // between the two.
        EXPECT_LE(sky.y0, groundTop - 10) << c.sky << " at " << c.y << " ends above " << c.ground;
        EXPECT_LE(sky.x0, 0);
        EXPECT_GE(sky.x1, 960);
    }
}

// The pipe's centre rests 174 below the screen, so just the upper part of a tall picture can be
// seen. Being seen takes a height above 468, the finger's hold one above 600 and the spray's
// anchor one of at least 610. At 610 the top edge stands at 131.
TEST(PackLayout, TheWaterPipeShowsAtHomeAndIsHeldNearItsNozzle) {
    const Pt size = sizeOf("garage scene/tool/ater pipe.png");
    const Box home = boxAt({265.35f, -174.0f}, size);
    EXPECT_GT(home.y1, 60) << "too little of the pipe shows above the bottom edge to pick it";
    // The finger holds it 100 right of and 300 above its centre: inside the picture.
    EXPECT_LT(100, size.x / 2);
    // Strictly less, so the held point is inside the picture and not on its edge.
    EXPECT_LT(300, size.y / 2);
    // The spray is attached at 430, 610 in the pipe's own space.
    EXPECT_GE(size.x, 430);
    // The anchor is measured from the picture's lower-left corner, so here it is compared with the
    // full size and not with half of it.
    EXPECT_GE(size.y, 610);
}

// A dragged thing follows the finger (with an offset for the pipe); it must be able to reach
// its target with the finger still on the screen.
TEST(PackLayout, EveryDraggedThingCanReachItsTarget) {
    // Rows without a grip keep the tool centred on the finger. As long as the target's centre is
    // on the screen, the tool can be laid right on it, so those rows guard the target's place. The
    // rows with a grip are the ones where the sizes can decide.
    const struct {
        const char* tool;
        float scale;
        Pt grip;             // the tool's centre minus the finger
        const char* target;  // a picture, or "" for an invisible zone
        // Read only for a zone; with a picture as the target the size comes from the recipe.
        Pt targetSize;
        Pt at;
        // Applies to a target picture only. A zone's size is taken as written.
        float targetScale;
    } cases[] = {
        {"garage scene/tool/ater pipe.png", 1, {-100, -300}, "mud/1.png", {}, {550.99f, 274}, 1},
        {"garage scene/tool/ater pipe.png", 1, {-100, -300}, "mud/2.png", {}, {468.17f, 208}, 1},
        {"garage scene/tool/ater pipe.png", 1, {-100, -300}, "mud/3.png", {}, {226.48f, 314}, 1},
        {"garage scene/tool/ater pipe.png", 1, {-100, -300}, "mud/4.png", {}, {270.42f, 554}, 1},
        {"garage scene/tool/tyre-brush.png",
         1,
         {},
         "garage scene/tyre dirt/1.png",
         {},
         {594.93f, 140},
         1},
        {"garage scene/tool/tyre-brush.png",
         1,
         {},
         "garage scene/tyre dirt/2.png",
         {},
         {223.1f, 168},
         1},
        {"garage scene/tool/hamer.png", 1, {}, "garage scene/dent/1.png", {}, {331.27f, 284}, 1},
        {"animal scene/dirt/sponge.png", 1, {}, "animal scene/dirt/1.png", {}, {141.97f, 290}, 1},
        {"animal scene/dirt/sponge.png",
         1,
         {},
         "animal scene/dirt/1.png",
         {},
         {116.62f, 156},
         0.55f},
        {"animal scene/eating animation/grass/1.png", 1, {}, "", {40, 40}, {574.23f, 378}, 1},
        {"room/tools/brush-for-spider.png", 1, {}, "room/spider.png", {}, {821.41f, 632}, 1},
        {"room/tools/brush.png", 1, {}, "room/dirt.png", {}, {480, 84}, 1},
        {"room/tools/sponge.png", 1, {}, "room/dirt/1.png", {}, {745.35f, 260}, 1},
        {"room/wood baskit/1.png", 1, {}, "room/wood baskit/baskit.png", {}, {878.87f, 114}, 1},
        {"home repairing/house/scissor/2.png",
         0.5f,
         {},
         "home repairing/small-tree.png",
         {},
         {806.2f, 168},
         1},
        {"home repairing/house/scissor/2.png",
         0.5f,
         {},
         "lake scene/net/3.png",
         {},
         {484.23f, 178},
         1},
        {"lake scene/waste/waste/1.png", 1, {}, "lake scene/waste/boat.png", {}, {476.62f, 192}, 1},
        {"watermelon scene/shovel/shovel.png", 1, {}, "", {100, 100}, {750, 86}, 1},
        {"watermelon scene/rotten watermelon/water-cane.png",
         1,
         {},
         "",
         {50, 50},
         {160.99f, 118},
         1},
        {"watermelon scene/rotten watermelon/water-melon.png",
         0.5f,
         {},
         "",
         {50, 50},
         {817.07f, 86},
         1},
        {"watermelon scene/BRUSH.png",
         1,
         {},
         "watermelon scene/rotten watermelon/leaf.png",
         {},
         {486.76f, 80},
         1},
        {"market scene/rotten fruits and vegs/apple.png", 1, {}, "", {2, 2}, {121.4f, 152}, 1},
        {"vineyard field scene/grapes/grapes.png", 1, {}, "", {70, 50}, {717.89f, 166}, 1},
        {"market scene/baskit/1.png", 1, {}, "", {100, 100}, {369.72f, 186}, 1},
        {"watermelon scene/shovel/seed-2.png", 1, {}, "", {50, 50}, {519.3f, 166}, 1},
        {"watermelon scene/rotten watermelon/water-cane.png",
         1,
         {},
         "",
         {50, 50},
         {519.3f, 166},
         1},
        {"watermelon scene/shovel/shovel.png", 1, {}, "", {50, 50}, {160.99f, 184}, 1},
        {"market scene/fruits and vegetables/garlic.png", 1, {}, "", {50, 50}, {265.35f, 320}, 1},
        {"market scene/fruits and vegetables/chilli-2.png", 1, {}, "", {50, 50}, {316.06f, 430}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " -> " + (*c.target ? c.target : "zone"));
        const Pt toolSize = sizeOf(c.tool, c.scale);
        // The first character tells the two kinds of target apart: an empty name ends at once and
        // selects the zone's size.
        const Pt targetSize = *c.target ? sizeOf(c.target, c.targetScale) : c.targetSize;
        const Box target = boxAt(c.at, targetSize);
        // The finger as close to the target as the screen allows.
        const Pt finger{std::clamp(c.at.x - c.grip.x, 0.0f, 960.0f),
                        std::clamp(c.at.y - c.grip.y, 0.0f, 640.0f)};
        // The clamp can hold the tool short of its target. For mud/4.png at 270.42, 554 the finger
        // would have to be at 370.42, 854; it stops at 640, which puts the pipe's centre at
        // 270.42, 340. The 214 units left must be bridged by half the pipe's height plus half the
        // mud's. For mud/1.png the finger needs 574, so the pipe gets all the way.
        const Box tool = boxAt({finger.x + c.grip.x, finger.y + c.grip.y}, toolSize);
        EXPECT_TRUE(tool.intersects(target));
    }
}

// A tool resting at its home place must not already touch what it works on, or the step
// would finish on the first move.
TEST(PackLayout, ToolsAtHomeStayClearOfTheirTargets) {
    // There is no grip here, because the tool is judged where it rests and not while it is held.
    const struct {
        const char* tool;
        float scale;
        Pt home;
        const char* target;
        Pt targetSize;
        Pt at;
    } cases[] = {
        {"home repairing/house/scissor/2.png",
         0.5f,
         {564.51f, 70},
         "home repairing/small-tree.png",
         {},
         {806.2f, 168}},
        {"home repairing/house/scissor/2.png",
         0.5f,
         {564.51f, 70},
         "lake scene/net/3.png",
         {},
         {484.23f, 178}},
        {"animal scene/eating animation/grass/1.png",
         1,
         {654.08f, 404},
         "",
         {40, 40},
         {574.23f, 378}},
        {"animal scene/dirt/sponge.png",
         1,
         {104.79f, 44},
         "animal scene/dirt/1.png",
         {71.5f, 49.5f},
         {116.62f, 156}},
        {"watermelon scene/shovel/shovel.png", 1, {853.52f, 192}, "", {100, 100}, {750, 86}},
        {"watermelon scene/shovel/shovel.png", 1, {853.52f, 192}, "", {50, 50}, {519.3f, 166}},
        {"lake scene/waste/waste/4.png",
         1,
         {334.65f, 98},
         "lake scene/waste/boat.png",
         {},
         {476.62f, 192}},
        {"lake scene/waste/waste/6.png",
         1,
         {518.87f, 306},
         "lake scene/waste/boat.png",
         {},
         {476.62f, 192}},
        {"watermelon scene/rotten watermelon/water-melon.png",
         0.5f,
         {863.66f, 158},
         "",
         {50, 50},
         {817.07f, 86}},
        {"room/wood baskit/3.png",
         1,
         {877.18f, 34},
         "room/wood baskit/baskit.png",
         {},
         {878.87f, 114}},
        {"vineyard field scene/grapes/grapes.png", 1, {901.13f, 192}, "", {70, 50}, {717.89f, 166}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " -> " + (*c.target ? c.target : "zone"));
        // A size given in the row wins over the recipe's. The sponge's target uses this: the reach
        // test shows the same picture at the same place at scale 0.55, and this table has no scale
        // for targets. That size does not follow the recipe, so it has to be changed by hand along
        // with the picture or its scale.
        const Pt targetSize = *c.target && c.targetSize.x == 0 ? sizeOf(c.target) : c.targetSize;
        // Being clear on one axis is enough. The shovel at 853.52, 192 and the 100 by 100 zone at
        // 750, 86 are 103.52 apart across and 106 down; less the zone's half of 50, the shovel
        // must be under 107.04 wide or under 112 high.
        EXPECT_FALSE(boxAt(c.home, sizeOf(c.tool, c.scale)).intersects(boxAt(c.at, targetSize)));
    }
}

// The truck's lock is tapped where the truck parks: it must be on the screen there. The truck
// picture's lower-left corner is the lock's origin.
TEST(PackLayout, TheTruckLockIsOnTheScreenWhereTheTruckParks) {
    // The truck's size matters because its places are centres while the lock's place counts from
    // its corner: a wider truck moves the lock left, and a taller one moves it down.
    const Pt truck = sizeOf("market scene/truck/truck.png");
    const Pt lock = sizeOf("market scene/truck/lock.png");
    // The two places pull in opposite directions. At -156.06 the lock's centre is at 590.98 less
    // half the truck's width, so a wide truck pushes it off on the left. At 230.42 it is at 977.46
    // less that half, so a narrow truck leaves it over the right edge.
    for (const Pt parked : {Pt{-156.06f, 112}, Pt{230.42f, 154}}) {
        const Pt at{parked.x - truck.x / 2 + 747.04f, parked.y - truck.y / 2 + 286.0f};
        const Box b = boxAt(at, lock);
        EXPECT_GE(b.x0, 0) << parked.x;
        EXPECT_LE(b.x1, 960) << parked.x;
        EXPECT_GE(b.y0, 0) << parked.x;
        EXPECT_LE(b.y1, 640) << parked.x;
    }
    // The market's basket rides at 657.46, 190.00 in the truck: the rotten produce is dropped
    // on its anchor, which must be on the screen too.
    const Pt basket{-156.06f - truck.x / 2 + 657.46f, 112 - truck.y / 2 + 190.0f};
    // The anchor is at 501.40 less half the truck's width and 302 less half its height. Keeping 30
    // units from the edges therefore limits the truck to under 942.8 wide and under 544 high.
    EXPECT_GT(basket.x, 30);
    EXPECT_GT(basket.y, 30);
}

// On a 5-inch 16:9 phone the design space is 110.7 by 62.3 mm; 1 dp is 1/160 inch.
constexpr float kUnitMmAcross = 110.7f / 960.0f;
// The 3:2 design space is stretched over a 16:9 screen, so a unit is longer across than down. 78
// units are about 8.99 mm across but 7.59 mm down, which is why the height is usually what
// decides.
constexpr float kUnitMmDown = 62.3f / 640.0f;
// About 0.159 mm. With it 78 units down the screen come to 47.8 dp and 64 units to 39.2.
constexpr float kDpMm = 25.4f / 160.0f;

// Every touch target of every screen: 78 units on the short side (48 dp down the phone) where
// the layout leaves room, and never under 64 (40 dp). A smaller floor names what it is held by.
TEST(PackLayout, ThingsAChildTouchesAreBigEnoughForAFinger) {
    // One picture stands for a group in several rows, for example names/1.png for the map's
    // labels, so the sizes of its siblings are not checked by this test.
    struct Target {
        const char* screen;
        const char* name;
        float scale;
        // The floor in design units for the shorter side, after scaling.
        float atLeast;
        // Must be filled in when the floor is below 78; the loop fails the row otherwise.
        const char* heldBy;
    };
    // clang-format off
    const Target cases[] = {
        {"MainScene", "main/play-button.png", 1, 78, ""},
        {"MainScene", "main/more-games.png", 1, 78, ""},
        {"MainScene", "main/rate-us-button.png", 1, 78, ""},
        {"MainScene", "main/characters/1/character.png", 1, 78, ""},
        {"MainScene", "main/characters/2/character.png", 1, 78, ""},
        {"MainScene", "main/characters/3/character.png", 1, 78, ""},
        {"MainScene", "main/characters/4/character.png", 1, 78, ""},
        {"SelectionScene", "home.png", 1, 78, ""},
        {"SelectionScene", "selection scene/1/names/1.png", 1, 78, ""},
        {"every activity", "next.png", 1, 78, ""},
        {"AnimalScene", "animal scene/buttons/1.png", 1, 78, ""},
        {"AnimalScene", "animal scene/buttons/2.png", 1, 78, ""},
        {"AnimalScene", "animal scene/buttons/3.png", 1, 78, ""},
        {"AnimalScene", "animal scene/eating animation/grass/1.png", 1, 78, ""},
        {"AnimalScene", "animal scene/dirt/sponge.png", 1, 78, ""},
        {"GarageScene", "garage scene/buttons/tyre-button.png", 1, 78, ""},
        {"GarageScene", "garage scene/buttons/water-shower-button.png", 1, 78, ""},
        {"GarageScene", "garage scene/buttons/dent-button.png", 1, 78, ""},
        {"GarageScene", "garage scene/buttons/air-pump-button.png", 1, 78, ""},
        {"GarageScene", "garage scene/tool/tyre-brush.png", 1, 78, ""},
        {"GarageScene", "garage scene/tool/hamer.png", 1, 78, ""},
        {"GarageScene", "garage scene/tool/ater pipe.png", 1, 78, ""},
        {"GrapesScene", "vineyard field scene/grapes/grapes.png", 1, 64, "the bunches' places on the vines"},
        {"HomeRepairingScene", "home repairing/house/buttons/roof-color-button.png", 1, 78, ""},
        {"HomeRepairingScene", "home repairing/house/buttons/wall-color-button.png", 1, 78, ""},
        {"HomeRepairingScene", "home repairing/house/buttons/fence-color-button.png", 1, 78, ""},
        {"HomeRepairingScene", "home repairing/house/buttons/pipe-button.png", 1, 78, ""},
        {"HomeRepairingScene", "home repairing/house/buttons/scissor-button.png", 1, 78, ""},
        {"HomeRepairingScene", "home repairing/house/scissor/2.png", 0.5f, 78, ""},
        {"HomeRepairingScene", "home repairing/pipe/2.png", 1, 64, "the five pieces' places in the pipe window"},
        {"LakeScene", "lake scene/buttons/dirt-button.png", 1, 78, ""},
        {"LakeScene", "lake scene/buttons/scissor-button.png", 1, 78, ""},
        {"LakeScene", "lake scene/buttons/waste-button.png", 1, 78, ""},
        {"LakeScene", "lake scene/waste/waste/1.png", 1, 64, "seven pieces of waste on the water between the fish"},
        {"MarketScene", "market scene/buttons/1.png", 1, 78, ""},
        {"MarketScene", "market scene/buttons/2.png", 1, 78, ""},
        {"MarketScene", "market scene/truck/lock.png", 1, 64, "the lock sits on the truck's back"},
        {"MarketScene", "market scene/fruits and vegetables/apple.png", 1, 78, ""},
        {"MarketScene", "market scene/rotten fruits and vegs/tomato.png", 1, 78, ""},
        {"PlantScene", "watermelon scene/BUTTONS/2.png", 1, 78, ""},
        {"RoomCleaningScene", "room/buttons/1.png", 1, 78, ""},
        {"RoomCleaningScene", "room/tools/brush-for-spider.png", 1, 78, ""},
        {"RoomCleaningScene", "room/tools/brush.png", 1, 78, ""},
        {"RoomCleaningScene", "room/tools/sponge.png", 1, 78, ""},
        {"RoomCleaningScene", "room/wood baskit/2.png", 1, 64, "four loose things apart on the floor, clear of the basket"},
        {"RoomCleaningScene", "room/lamp.png", 1, 64, "the lamp's place beside the bed"},
        {"WaterMelonScene", "watermelon scene/BUTTONS/1.png", 1, 78, ""},
        {"WaterMelonScene", "watermelon scene/shovel/shovel.png", 1, 78, ""},
        {"WaterMelonScene", "watermelon scene/shovel/seed-2.png", 1, 78, ""},
        {"WaterMelonScene", "watermelon scene/rotten watermelon/water-cane.png", 1, 78, ""},
        {"WaterMelonScene", "watermelon scene/BRUSH.png", 1, 78, ""},
        {"WaterMelonScene", "watermelon scene/rotten watermelon/water-melon.png", 0.5f, 78, ""},
    };
    // clang-format on
    std::printf("%-20s %-56s %13s %10s\n", "screen", "touch target", "units", "short dp");
    for (const Target& c : cases) {
        const Pt s = sizeOf(c.name, c.scale);
        // Each side is turned into millimetres before the smaller is taken, since the shorter side
        // in units need not be the shorter one on the phone: 80 by 90 units are 9.23 by 8.76 mm,
        // so the height counts and gives 55.2 dp. This value is only printed; the checks below
        // work in units.
        const float dp = std::min(s.x * kUnitMmAcross, s.y * kUnitMmDown) / kDpMm;
        std::printf("%-20s %-56s %6.0f x %-4.0f %8.1f\n", c.screen, c.name, s.x, s.y, dp);
        EXPECT_GE(std::min(s.x, s.y), c.atLeast) << c.name;
        // Separate from the row's own floor, so writing a smaller number in the table cannot let a
        // target go below 64.
        EXPECT_GE(std::min(s.x, s.y), 64.0f) << c.name;
        if (c.atLeast < 78) {
            EXPECT_STRNE(c.heldBy, "") << c.name << ": what keeps it smaller";
        }
    }
    // The arrow is not in the table of touch targets. Its width is held from both sides, and its
    // height is left open.
    const Pt arrow = sizeOf("arrow.png");
    EXPECT_GE(arrow.x, 50);
    EXPECT_LE(arrow.x, 80);
}

// What a child can touch on the menu and the map stands apart at rest (scale 1): one tap is
// one thing.
TEST(PackLayout, MenuAndMapTouchTargetsDoNotOverlapAtRest) {
    // The picture's name and the centre of its place, at full size.
    struct Placed {
        const char* name;
        Pt at;
    };
    // clang-format off
    const Placed menu[] = {
        {"main/play-button.png", {434.37f, 377}}, {"main/more-games.png", {488.59f, 290}}, {"main/rate-us-button.png", {376.90f, 288}},
        {"main/characters/1/character.png", {833.24f, 260}}, {"main/characters/2/character.png", {645.63f, 236}},
        {"main/characters/3/character.png", {260.99f, 200}}, {"main/characters/4/character.png", {122.11f, 198}},
    };
    // The nine labels have the same places as in MapNameLabelsDoNotOverlapEachOther; move a label
    // in both tables.
    const Placed map[] = {
        {"home.png", {55.77f, 466}},
        {"selection scene/1/names/1.png", {138.59f, 302}}, {"selection scene/1/names/2.png", {329.58f, 170}},
        {"selection scene/1/names/3.png", {444.51f, 248}}, {"selection scene/1/names/4.png", {600, 182}},
        {"selection scene/1/names/5.png", {740.28f, 332}}, {"selection scene/1/names/6.png", {569.58f, 410}},
        {"selection scene/1/names/7.png", {440.68f, 381}}, {"selection scene/1/names/8.png", {322.82f, 406}},
        {"selection scene/1/names/9.png", {432.68f, 491}},
    };
    // clang-format on
    for (const auto& screen : {std::span<const Placed>(menu), std::span<const Placed>(map)}) {
        // Each pair is compared once, 21 pairs on the menu and 45 on the map, and never across the
        // two screens.
        for (std::size_t i = 0; i < screen.size(); ++i) {
            const Box a = boxAt(screen[i].at, sizeOf(screen[i].name));
            for (std::size_t j = i + 1; j < screen.size(); ++j) {
                // Touching edges fail too. The play button and more-games.png are 54.22 apart
                // across and 87 down. The touch test wants at least 78 on each side of both, so
                // they cannot clear each other sideways, and their half heights must add up to
                // less than 87; two buttons 78 high use 78 of that.
                EXPECT_FALSE(a.intersects(boxAt(screen[j].at, sizeOf(screen[j].name))))
                    << screen[i].name << " and " << screen[j].name;
            }
        }
    }
}

// A flipped sprite mirrors its picture, and would mirror the words on it.
TEST(PackLayout, PicturesThatAreFlippedCarryNoWords) {
    for (const char* name :
         {"main/duck1.png", "main/duck2.png", "lake scene/hen/1.png", "lake scene/hen/2.png",
          "animal scene/chick/1.png", "animal scene/chick/2.png", "lake scene/small fishes/1/1.png",
          "lake scene/small fishes/2/2.png", "lake scene/small fishes/4/1.png"}) {
        // The label in the recipe stands for the words on the picture, so no pixels are looked at.
        // A sprite that the game starts to flip has to be added to the list by hand.
        const PictureSpec* p = pictureNamed(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->label, "") << name;
    }
}

// Tools wait outside the screen until their button brings them in, and things that leave
// must be gone when they get there.
TEST(PackLayout, ThingsWaitingOrGoneOffTheScreenAreWhollyOff) {
    // The places lie beyond different edges, and each one limits the picture's size on that axis.
    // The truck at 1390.42 or at -430.42 must be narrower than 861.84, the melon at y -101 lower
    // than 203 after scaling, and the water layer at y 1006 lower than 733.
    const struct {
        const char* name;
        float scale;
        Pt at;
    } cases[] = {
        {"garage scene/tool/tyre-brush.png", 1, {1170.7f, 82}},
        {"garage scene/tool/hamer.png", 1, {1170.7f, 82}},
        {"animal scene/dirt/sponge.png", 1, {-104.79f, 44}},
        {"watermelon scene/shovel/shovel.png", 1, {1253.52f, 92}},
        {"watermelon scene/shovel/shovel.png", 1, {1153.52f, 92}},
        {"watermelon scene/shovel/seed-2.png", 1, {1253.52f, 192}},
        {"watermelon scene/rotten watermelon/water-cane.png", 1, {1153.52f, 92}},
        {"watermelon scene/BRUSH.png", 1, {1253.52f, 192}},
        {"room/tools/brush-for-spider.png", 1, {-250.14f, 62}},
        {"room/tools/brush.png", 1, {-250.14f, 162}},
        {"room/tools/sponge.png", 1, {-250.14f, 62}},
        {"home repairing/house/scissor/2.png", 0.5f, {1264.51f, 70}},
        {"home repairing/house/scissor/2.png", 0.5f, {1093.52f, 128}},
        {"home repairing/house/scissor/2.png", 0.5f, {-125.07f, 212}},
        {"lake scene/vehicle.png", 1, {1100.73f, 440}},
        {"lake scene/vehicle.png", 1, {-264.73f, 440}},
        {"lake scene/waste/boat.png", 1, {1216.9f, 238}},
        {"market scene/truck/truck.png", 1, {1390.42f, 154}},
        {"market scene/truck/truck.png", 1, {-430.42f, 154}},
        {"main/bird1.png", 1, {1024.23f, 498}},
        {"lake scene/small fishes/1/1.png", 1, {-60.39f, 170}},
        {"lake scene/small fishes/1/1.png", 1, {1016.23f, 220}},
        {"watermelon scene/rotten watermelon/water-melon.png", 0.5f, {814.65f, -101}},
        {"selection scene/water layer.png", 1, {42.25f, 1006}},
    };
    // Intersecting counts shared edges, so without the shrinking in the loop a picture that starts
    // exactly at 960 would be taken as showing.
    const Box screen{0, 0, 960, 640};
    for (const auto& c : cases) {
        Box b = boxAt(c.at, sizeOf(c.name, c.scale));
        // Touching edges is not showing: shrink by a hair before the test.
        b = {b.x0 + 0.5f, b.y0 + 0.5f, b.x1 - 0.5f, b.y1 - 0.5f};
        EXPECT_FALSE(b.intersects(screen)) << c.name << " at " << c.at.x << ", " << c.at.y;
    }
}

TEST(PackLayout, MapNameLabelsDoNotOverlapEachOther) {
    // In the order of the file numbers: entry 0 belongs to names/1.png. A new label needs an entry
    // here as well as a higher loop limit.
    const Pt at[] = {{138.59f, 302}, {329.58f, 170}, {444.51f, 248}, {600, 182},    {740.28f, 332},
                     {569.58f, 410}, {440.68f, 381}, {322.82f, 406}, {432.68f, 491}};
    std::vector<Box> boxes;
    for (int n = 1; n <= 9; ++n) {
        const Pt s = sizeOf("selection scene/1/names/" + std::to_string(n) + ".png");
        // The smallest size accepted for a label, checked on each of the nine. It keeps them from
        // passing the overlap check by being shrunk away.
        EXPECT_GE(s.x, 100);
        EXPECT_GE(s.y, 36);
        boxes.push_back(boxAt(at[n - 1], s));
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            // Labels 7 and 8 are the tight pair: 25 apart down and 117.86 across. At 36 high or
            // more they overlap in height, so their half widths must add up to less than 117.86,
            // and two labels of the least width already use 100.
            EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "labels " << i + 1 << " and " << j + 1;
        }
    }
}

// Step buttons stacked in a column must not overlap.
TEST(PackLayout, StepButtonsInAColumnStayApart) {
    // Each column has room for five buttons, and a shorter one is closed by a null name.
    const struct {
        const char* name;
        Pt at;
    } columns[][5] = {
        {{"next.png", {897.48f, 502}},
         {"animal scene/buttons/1.png", {894.48f, 420}},
         {"animal scene/buttons/2.png", {896.17f, 304}},
         {"animal scene/buttons/3.png", {896.79f, 192}},
         {nullptr, {}}},
        {{"next.png", {897.48f, 542}},
         {"garage scene/buttons/tyre-button.png", {892.41f, 448}},
         {"garage scene/buttons/water-shower-button.png", {890.72f, 320}},
         {"garage scene/buttons/dent-button.png", {890.72f, 188}},
         {"garage scene/buttons/air-pump-button.png", {892.41f, 58}}},
        {{"room/buttons/4.png", {67.62f, 448}},
         {"room/buttons/3.png", {67.62f, 328}},
         {"room/buttons/2.png", {65.93f, 202}},
         {"room/buttons/1.png", {64.24f, 80}},
         {nullptr, {}}},
        {{"home repairing/house/buttons/roof-color-button.png", {82.83f, 476}},
         {"home repairing/house/buttons/wall-color-button.png", {82.83f, 374}},
         {"home repairing/house/buttons/fence-color-button.png", {82.83f, 270}},
         {"home repairing/house/buttons/pipe-button.png", {82.21f, 160}},
         {"home repairing/house/buttons/scissor-button.png", {82.83f, 54}}},
    };
    for (const auto& column : columns) {
        // The count is tested before the name, because a full column has no null name to stop at
        // and the read would run past its end.
        for (int i = 0; i < 5 && column[i].name; ++i) {
            const Box a = boxAt(column[i].at, sizeOf(column[i].name));
            // Only the lower edge of the screen is checked. The air pump button at y 58 may be at
            // most 116 high.
            EXPECT_GE(a.y0, 0) << column[i].name;
            for (int j = i + 1; j < 5 && column[j].name; ++j) {
                // The buttons of a column are nearly in line, so they have to clear each other by
                // height. next.png at 502 and the animal button at 420 leave 82 units for their
                // two half heights; buttons 78 high take 78.
                EXPECT_FALSE(a.intersects(boxAt(column[j].at, sizeOf(column[j].name))))
                    << column[i].name << " and " << column[j].name;
            }
        }
    }
}

}  // namespace
}  // namespace dalewick::tools::testing
