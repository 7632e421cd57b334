/*
 * Checks how sprites get their picture, rectangle and size, and how sprite sheets are read, all
 * run headless over temporary asset folders. A test writes pictures and plist sheets, then makes
 * sprites or loads sheets by name and compares what comes back. Sprite::create and its siblings
 * are given no runtime, so a HeadlessRuntime must be alive before they are called. Frame names
 * resolve through the director's SpriteFrameCache once their sheet has been added, and a
 * LogRecorder made beforehand counts the lines a load or lookup writes.
 */
#include "engine/sprite.h"

#include <gtest/gtest.h>

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/headless.h"
#include "engine/texture.h"
#include "resource_files.h"

namespace {

using engine::Rect;
using engine::Size;
using engine::Vec2;
using restest::LogRecorder;
using restest::plistDoc;
using restest::pngBytes;
using restest::TempFolder;

class SpriteTest : public ::testing::Test {
  protected:
    engine::SpriteFrameCache& frames() { return runtime.director().spriteFrameCache(); }

    // Must stay above runtime: members are initialised in the order they are declared, and the
    // runtime's initialiser reads folder.str(). Destruction goes the other way, so the runtime
    // goes before the folder.
    TempFolder folder;
    engine::HeadlessRuntime runtime{{.assetFolders = {folder.str()}}};
};

TEST_F(SpriteTest, FromAFileShowsTheWholePictureAtItsSize) {
    folder.write("animal scene/bg-1`.png", pngBytes(120, 80));
    auto sprite = engine::Sprite::create("animal scene/bg-1`.png");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->kind(), engine::NodeKind::Sprite);
    EXPECT_EQ(sprite->textureFile(), "animal scene/bg-1`.png");
    EXPECT_EQ(sprite->contentSize(), (Size{120, 80}));
    EXPECT_EQ(sprite->textureRect(), (Rect{0, 0, 120, 80}));
    EXPECT_EQ(sprite->anchorPoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(sprite->spriteFrame(), nullptr);

    // A missing picture still makes a sprite: a stand-in box.
    auto missing = engine::Sprite::create("main/none.png");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->texture()->isStandIn());
    EXPECT_EQ(missing->contentSize(), engine::kStandInSize);
    EXPECT_EQ(missing->textureFile(), "main/none.png");
}

// setTexture() replaces the texture and resets the texture rectangle to the whole new picture, but
// leaves the content size and the other properties set here alone. Going from 60 by 40 to 90 by 30
// gives a rectangle of 90 by 30 in a box that is still 60 by 40.
TEST_F(SpriteTest, ChangingThePictureKeepsEverythingElse) {
    folder.write("main/bird1.png", pngBytes(60, 40));
    folder.write("main/bird2.png", pngBytes(90, 30));
    auto sprite = engine::Sprite::create("main/bird1.png");
    // Values chosen unlike one another and unlike plain defaults, so that a property reset by the
    // swap would show. The rotation must come back as 290, not as the equal angle -70.
    sprite->setPosition(123.5f, 456.25f);
    sprite->setAnchorPoint({0.2f, 0.9f});
    sprite->setScale(0.8f, 1.3f);
    sprite->setRotation(290.0f);
    sprite->setFlippedX(true);
    sprite->setOpacity(77);
    sprite->setVisible(false);
    sprite->setTag(9);

    engine::Texture* other = runtime.director().textureCache().textureForFile("main/bird2.png");
    sprite->setTexture(other);

    EXPECT_EQ(sprite->texture(), other);
    EXPECT_EQ(sprite->textureFile(), "main/bird2.png");
    EXPECT_EQ(sprite->textureRect(), (Rect{0, 0, 90, 30}));
    EXPECT_EQ(sprite->contentSize(), (Size{60, 40}));
    EXPECT_EQ(sprite->position(), (Vec2{123.5f, 456.25f}));
    EXPECT_EQ(sprite->anchorPoint(), (Vec2{0.2f, 0.9f}));
    EXPECT_EQ(sprite->scaleX(), 0.8f);
    EXPECT_EQ(sprite->scaleY(), 1.3f);
    EXPECT_EQ(sprite->rotation(), 290.0f);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_EQ(sprite->opacity(), 77);
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_EQ(sprite->tag(), 9);

    // The game's picture swap sets the content size first; the box then follows the picture.
    sprite->setContentSize(other->size());
    sprite->setTexture(other);
    EXPECT_EQ(sprite->contentSize(), (Size{90, 30}));
    EXPECT_EQ(sprite->textureRect(), (Rect{0, 0, 90, 30}));
}

TEST_F(SpriteTest, EmptySpritesAreBoxesOfTheirRectangle) {
    for (const Rect r :
         {Rect{0, 0, 40, 40}, Rect{0, 0, 50, 50}, Rect{0, 0, 70, 50}, Rect{0, 0, 100, 100}}) {
        SCOPED_TRACE(r.width);
        auto zone = engine::Sprite::createEmpty(r);
        EXPECT_EQ(zone->texture(), nullptr);
        EXPECT_EQ(zone->textureFile(), "");
        EXPECT_EQ(zone->textureRect(), r);
        EXPECT_EQ(zone->contentSize(), r.size());
        zone->setPosition(200, 100);
        // Centred on its position, edges included.
        const Rect box = zone->boundingBox();
        // The anchor is the middle, so half the size comes off each coordinate: 70 by 50 at (200,
        // 100) starts at (165, 75). The halves are exact in float, so equality holds.
        EXPECT_EQ(box, (Rect{200 - r.width / 2, 100 - r.height / 2, r.width, r.height}));
    }
}

// A format-2 sheet of three frames in the "sheets" folder; its picture lies beside it.
std::string sheetV2() {
    // Each frame covers another way of writing an entry: dig1.png is untrimmed and says so in
    // full, dig2.png is rotated, trimmed and has spaces inside its number strings, and dig3.png
    // gives nothing but its rectangle.
    return plistDoc(R"(<dict>
  <key>frames</key>
  <dict>
    <key>dig1.png</key>
    <dict>
      <key>frame</key><string>{{2,4},{30,20}}</string>
      <key>offset</key><string>{0,0}</string>
      <key>rotated</key><false/>
      <key>sourceColorRect</key><string>{{0,0},{30,20}}</string>
      <key>sourceSize</key><string>{30,20}</string>
    </dict>
    <key>dig2.png</key>
    <dict>
      <key>frame</key><string>{{40, 0}, {16, 24}}</string>
      <key>offset</key><string>{ -1.5, 2 }</string>
      <key>rotated</key><true/>
      <key>sourceSize</key><string>{20,30}</string>
    </dict>
    <key>dig3.png</key>
    <dict>
      <key>frame</key><string>{{0,30},{10,10}}</string>
    </dict>
  </dict>
  <key>metadata</key>
  <dict>
    <key>format</key><integer>2</integer>
    <key>textureFileName</key><string>particle.png</string>
    <key>size</key><string>{64,64}</string>
  </dict>
</dict>)");
}

TEST_F(SpriteTest, ReadsAFormatTwoSheetWithRotatedAndTrimmedFrames) {
    folder.write("sheets/particle.plist", sheetV2());
    folder.write("sheets/particle.png", pngBytes(64, 64));
    LogRecorder log;
    ASSERT_TRUE(frames().addSpriteFramesWithFile("sheets/particle.plist"));
    EXPECT_TRUE(log.lines.empty());

    const engine::SpriteFrame* f1 = frames().frame("dig1.png");
    const engine::SpriteFrame* f2 = frames().frame("dig2.png");
    const engine::SpriteFrame* f3 = frames().frame("dig3.png");
    ASSERT_TRUE(f1 && f2 && f3);
    EXPECT_EQ(f1->name, "dig1.png");
    // The bare particle.png of the metadata was joined to the plist's own folder.
    EXPECT_EQ(f1->texture->name(), "sheets/particle.png");
    EXPECT_FALSE(f1->texture->isStandIn());
    EXPECT_EQ(f1->rect, (Rect{2, 4, 30, 20}));
    EXPECT_FALSE(f1->rotated);
    EXPECT_EQ(f1->originalSize, (Size{30, 20}));
    EXPECT_EQ(f2->rect, (Rect{40, 0, 16, 24}));
    EXPECT_TRUE(f2->rotated);
    EXPECT_EQ(f2->offset, (Vec2{-1.5f, 2}));
    EXPECT_EQ(f2->originalSize, (Size{20, 30}));
    // Without offset or source size: untrimmed.
    EXPECT_EQ(f3->offset, (Vec2{0, 0}));
    EXPECT_EQ(f3->originalSize, (Size{10, 10}));
    EXPECT_EQ(frames().frame("dig4.png"), nullptr);

    auto sprite = engine::Sprite::createWithSpriteFrameName("dig2.png");
    EXPECT_EQ(sprite->spriteFrame(), f2);
    EXPECT_EQ(sprite->texture(), f2->texture);
    EXPECT_EQ(sprite->textureRect(), f2->rect);
    // The node takes the untrimmed source size, 20 by 30, while its texture rectangle stays the
    // trimmed 16 by 24.
    EXPECT_EQ(sprite->contentSize(), (Size{20, 30}));
    EXPECT_EQ(sprite->textureFile(), "sheets/particle.png");

    EXPECT_TRUE(sprite->setSpriteFrame("dig1.png"));
    EXPECT_EQ(sprite->spriteFrame(), f1);
    EXPECT_EQ(sprite->contentSize(), (Size{30, 20}));
    sprite->setPosition(5, 6);
    EXPECT_FALSE(sprite->setSpriteFrame("dig9.png"));
    EXPECT_EQ(sprite->spriteFrame(), f1);
    EXPECT_EQ(sprite->textureRect(), f1->rect);
    EXPECT_EQ(sprite->position(), (Vec2{5, 6}));

    // A whole picture replaces the frame.
    sprite->setTexture(runtime.director().textureCache().textureForFile("sheets/particle.png"));
    EXPECT_EQ(sprite->spriteFrame(), nullptr);
    EXPECT_EQ(sprite->textureRect(), (Rect{0, 0, 64, 64}));

    // Loading the sheet again keeps the frames the sprites hold.
    EXPECT_TRUE(frames().addSpriteFramesWithFile("sheets/particle.plist"));
    // Compared by address: f1 points at the cache's own frame, as spriteFrame() does, so a reload
    // that put a new object in its place would break whoever still holds the old pointer.
    EXPECT_EQ(frames().frame("dig1.png"), f1);
}

// Puts one frame, 7 by 9 at (3, 5), through the spellings of formats 0, 1 and 3 and expects the
// same numbers from each; format 2 is covered by the sheet test above.
TEST(SpriteFrames, ReadsEveryFormatsKeys) {
    struct Case {
        std::string format;
        std::string frame;
        // Filled in the order name, texture, rectangle, rotated, offset, original size. The
        // texture stays null because it is checked by name below, not against this field.
        engine::SpriteFrame expected;
    };
    // Format 0 gives each number a key of its own, as real or integer, and its originalWidth of
    // -11 must come out as 11: the sign is dropped. Formats 1 and 3 pack the numbers into strings.
    // Format 3 has other key names and an aliases array, whose g must lead to the same rectangle
    // as f.
    const Case cases[] = {
        {"0",
         "<key>x</key><real>3</real><key>y</key><integer>5</integer>"
         "<key>width</key><integer>7</integer><key>height</key><integer>9</integer>"
         "<key>offsetX</key><real>1</real><key>offsetY</key><real>-2</real>"
         "<key>originalWidth</key><integer>-11</integer>"
         "<key>originalHeight</key><integer>13</integer>",
         {"f", nullptr, {3, 5, 7, 9}, false, {1, -2}, {11, 13}}},
        {"1",
         "<key>frame</key><string>{{3,5},{7,9}}</string>"
         "<key>offset</key><string>{1,-2}</string>"
         "<key>sourceSize</key><string>{11,13}</string>",
         {"f", nullptr, {3, 5, 7, 9}, false, {1, -2}, {11, 13}}},
        {"3",
         "<key>textureRect</key><string>{{3,5},{7,9}}</string>"
         "<key>spriteOffset</key><string>{1,-2}</string>"
         "<key>textureRotated</key><true/>"
         "<key>spriteSize</key><string>{7,9}</string>"
         "<key>spriteSourceSize</key><string>{11,13}</string>"
         "<key>aliases</key><array><string>g</string></array>",
         {"f", nullptr, {3, 5, 7, 9}, true, {1, -2}, {11, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + c.format);
        // Every case writes the same sheet.plist and looks up the same f, so each needs its own
        // folder and an empty cache; otherwise an earlier case's frame could answer for this one.
        TempFolder own;
        engine::HeadlessRuntime rt{{.assetFolders = {own.str()}}};
        own.write("sheet.plist",
                  plistDoc("<dict><key>frames</key><dict><key>f</key><dict>" + c.frame +
                           "</dict></dict><key>metadata</key><dict>"
                           "<key>format</key><integer>" +
                           c.format + "</integer></dict></dict>"));
        own.write("sheet.png", pngBytes(32, 32));
        ASSERT_TRUE(rt.director().spriteFrameCache().addSpriteFramesWithFile("sheet.plist"));
        const engine::SpriteFrame* f = rt.director().spriteFrameCache().frame("f");
        ASSERT_TRUE(f);
        // Without a picture name the sheet's picture shares its name.
        EXPECT_EQ(f->texture->name(), "sheet.png");
        EXPECT_EQ(f->rect, c.expected.rect);
        EXPECT_EQ(f->rotated, c.expected.rotated);
        EXPECT_EQ(f->offset, c.expected.offset);
        EXPECT_EQ(f->originalSize, c.expected.originalSize);
        if (c.format == "3") {
            const engine::SpriteFrame* alias = rt.director().spriteFrameCache().frame("g");
            ASSERT_TRUE(alias);
            EXPECT_EQ(alias->rect, f->rect);
        }
    }
}

// A faulty sheet makes the load return false and write exactly one line naming the sheet and the
// fault. What survives depends on where the fault lies: one bad entry leaves the good entry before
// it usable, while a fault of the whole sheet, such as format 7, yields no frames.
TEST(SpriteFrames, MalformedSheetsFailWithALogLine) {
    const std::string goodFrame =
        "<key>good.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string></dict>";
    struct Case {
        std::string what;
        std::string text;
        std::string logged;
        // True where the fault lies in a single entry. The load returns false there too, so false
        // does not mean the cache is unchanged.
        bool goodFrameStays;
    };
    const auto sheet = [](const std::string& frames) {
        return plistDoc("<dict><key>frames</key><dict>" + frames +
                        "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                        "</dict></dict>");
    };
    const Case cases[] = {
        {"bad XML", "<plist><dict><key>frames</key>", "malformed XML", false},
        {"no frames dict", plistDoc("<dict><key>metadata</key><dict/></dict>"),
         "no \"frames\" dictionary", false},
        {"frames not a dict", plistDoc("<dict><key>frames</key><array/></dict>"),
         "no \"frames\" dictionary", false},
        {"root an array", plistDoc("<array/>"), "no \"frames\" dictionary", false},
        {"bad rect string",
         sheet(goodFrame + "<key>bad.png</key><dict><key>frame</key>"
                           "<string>{{0,0},{4}}</string></dict>"),
         "frame \"bad.png\" \"frame\" is not a rectangle {{x,y},{w,h}}: \"{{0,0},{4}}\"", true},
        {"rect with words",
         sheet(goodFrame + "<key>bad.png</key><dict><key>frame</key>"
                           "<string>{{0,0},{four,4}}</string></dict>"),
         "frame \"bad.png\" \"frame\" is not a rectangle", true},
        {"negative size",
         sheet(goodFrame + "<key>bad.png</key><dict><key>frame</key>"
                           "<string>{{0,0},{-4,4}}</string></dict>"),
         "frame \"bad.png\" \"frame\" is not a rectangle", true},
        {"missing frame key",
         sheet(goodFrame + "<key>bad.png</key><dict><key>offset</key>"
                           "<string>{0,0}</string></dict>"),
         "frame \"bad.png\" has no \"frame\"", true},
        {"bad offset",
         sheet(goodFrame + "<key>bad.png</key><dict><key>frame</key><string>{{0,0},{4,4}}"
                           "</string><key>offset</key><string>{1;2}</string></dict>"),
         "frame \"bad.png\" \"offset\" is not a pair {a,b}", true},
        {"frame not a dict", sheet(goodFrame + "<key>bad.png</key><string>x</string>"),
         "frame \"bad.png\" is not a dictionary", true},
        {"unknown format",
         plistDoc("<dict><key>frames</key><dict>" + goodFrame +
                  "</dict><key>metadata</key><dict><key>format</key><integer>7</integer>"
                  "</dict></dict>"),
         "unknown format", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder own;
        engine::HeadlessRuntime rt{{.assetFolders = {own.str()}}};
        own.write("sheet.plist", c.text);
        // The picture is there in every case, so a missing picture cannot add a second line to the
        // log.
        own.write("sheet.png", pngBytes(8, 8));
        LogRecorder log;
        EXPECT_FALSE(rt.director().spriteFrameCache().addSpriteFramesWithFile("sheet.plist"));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("sprite sheet \"sheet.plist\""), std::string::npos);
        EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
        EXPECT_EQ(rt.director().spriteFrameCache().frame("good.png") != nullptr, c.goodFrameStays);
        EXPECT_EQ(rt.director().spriteFrameCache().frame("bad.png"), nullptr);
    }

    TempFolder own;
    engine::HeadlessRuntime rt{{.assetFolders = {own.str()}}};
    LogRecorder log;
    EXPECT_FALSE(rt.director().spriteFrameCache().addSpriteFramesWithFile("none.plist"));
    EXPECT_EQ(log.count("asset file not found: \"none.plist\""), 1);
}

// A sheet that cannot be read is one fault: its line, then stand-ins for its frames, shown and
// animated, without a line for each frame. Once every sheet reads, unknown names are logged.
TEST_F(SpriteTest, FramesOfAnUnreadSheetAreQuietStandIns) {
    LogRecorder log;
    EXPECT_FALSE(frames().addSpriteFramesWithFile("particle.plist"));
    // An unknown name would be logged in a fresh runtime; the failed load just before is what
    // keeps this one quiet.
    auto dust = engine::Sprite::createWithSpriteFrameName("dig1.png");
    ASSERT_TRUE(dust);
    EXPECT_TRUE(dust->texture()->isStandIn());
    EXPECT_EQ(dust->contentSize(), engine::kStandInSize);
    engine::Scene* scene = runtime.director().runningScene();
    if (!scene) {
        runtime.director().runWithScene(engine::Scene::create());
        scene = runtime.director().runningScene();
    }
    // The scene takes over ownership, so dust is empty from here on and the returned pointer is
    // the way to the sprite.
    engine::Sprite* shown = scene->addChild(std::move(dust));
    shown->runAction(engine::animate({{"dig2.png", "dig3.png"}, 0.05, false}));
    runtime.runFrames(10);
    EXPECT_TRUE(shown->texture()->isStandIn());
    EXPECT_EQ(shown->contentSize(), engine::kStandInSize);
    // One line in all, the missing file's, though three frame names found no frame.
    ASSERT_EQ(log.lines.size(), 1u) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(log.count("asset file not found: \"particle.plist\""), 1);

    // The sheet becomes readable under the same name, which ends the quiet: dig1.png now gives its
    // real frame, and dig9.png, missing from a sheet that was read, gets a line.
    folder.write("particle.plist",
                 plistDoc("<dict><key>frames</key><dict><key>dig1.png</key><dict><key>frame</key>"
                          "<string>{{0,0},{4,4}}</string></dict></dict><key>metadata</key><dict>"
                          "<key>format</key><integer>2</integer></dict></dict>"));
    folder.write("particle.png", pngBytes(8, 8));
    EXPECT_TRUE(frames().addSpriteFramesWithFile("particle.plist"));
    EXPECT_FALSE(engine::Sprite::createWithSpriteFrameName("dig1.png")->texture()->isStandIn());
    EXPECT_TRUE(engine::Sprite::createWithSpriteFrameName("dig9.png")->texture()->isStandIn());
    EXPECT_EQ(log.count("no sprite frame named \"dig9.png\""), 1);
}

TEST_F(SpriteTest, AnUnknownFrameNameGivesAStandInLoggedOnce) {
    LogRecorder log;
    auto a = engine::Sprite::createWithSpriteFrameName("dig1.png");
    auto b = engine::Sprite::createWithSpriteFrameName("dig1.png");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->texture()->isStandIn());
    EXPECT_EQ(a->texture(), b->texture());
    EXPECT_EQ(a->contentSize(), engine::kStandInSize);
    EXPECT_EQ(a->spriteFrame(), nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.count("no sprite frame named \"dig1.png\""), 1);
}

}  // namespace
