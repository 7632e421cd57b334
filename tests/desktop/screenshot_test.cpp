// Drawing the frame into a picture: where nodes land, how they look, and the transitions.
#include "engine/screenshot.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/engine.h"
#include "engine/headless.h"
#include "scenes/screens.h"

namespace {

namespace fs = std::filesystem;
using engine::Vec2;

// Checks saved screenshots by reading single pixels back from them. The fixture writes small
// flat-coloured PNG files into a folder of its own, then starts a headless runtime that has that
// folder as its assets. A test builds a scene with show(), which lets one frame pass, and then
// calls shot(), which saves the frame and loads it again as a Shot. Points are given in design
// space with y upwards, and their colours are judged by the loose predicates below. The last two
// tests use no fixture and make their own runtimes.
struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The slack lets slight rounding in drawing pass, while a half-and-half mix such as (128, 0, 128)
// is neither red nor blue.
bool isRed(Rgb c) {
    return c.r > 200 && c.g < 60 && c.b < 60;
}
bool isBlue(Rgb c) {
    return c.b > 200 && c.r < 60 && c.g < 60;
}
// Black is what the tests expect wherever no node draws.
bool isBlack(Rgb c) {
    return c.r < 20 && c.g < 20 && c.b < 20;
}

// Writes a picture of w by h whose pixel colour is given by fill(x, y), y from the top.
void writePicture(const fs::path& path, int w, int h,
                  const std::function<Uint32(const SDL_PixelFormat*, int, int)>& fill) {
    // RGBA32 means the bytes lie in memory as red, green, blue, alpha on any byte order.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y) {
        // The pitch is in bytes and may exceed w * 4, so the row is found on a byte pointer before
        // the cast to whole pixels.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) row[x] = fill(s->format, x, y);
    }
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
}

// Owns the loaded picture. A file that can't be loaded or converted leaves surface_ null, which
// ok() reports.
class Shot {
  public:
    explicit Shot(const fs::path& file) : surface_(IMG_Load(file.c_str())) {
        if (surface_) {
            // Whatever format the PNG loads in, at() relies on four bytes a pixel with red first.
            // The loaded surface is freed once its converted copy exists.
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(surface_);
            surface_ = rgba;
        }
    }
    ~Shot() {
        if (surface_) SDL_FreeSurface(surface_);
    }
    // A copy would free the same surface a second time.
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;

    // Needs to hold before at() or sameAs() is used: they check neither for a null surface nor for
    // the size they assume.
    bool ok() const { return surface_ && surface_->w == 960 && surface_->h == 640; }
    // The colour at a design-space point (y up).
    Rgb at(Vec2 p) const {
        const int x = int(p.x);
        // Row 0 is the top of the picture, so y = 0 reads row 639 and y = 320 reads row 319.
        // Fractions are cut off, and x must stay within 0 to 959 and y within 0 to 639.
        const int y = 639 - int(p.y);
        const auto* px = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + x * 4;
        return {px[0], px[1], px[2]};
    }
    // Compares every fourth pixel both ways, 240 by 160 points, and wants them exactly equal. A
    // difference that falls only between those points goes unnoticed.
    bool sameAs(const Shot& o) const {
        for (int y = 0; y < 640; y += 4) {
            for (int x = 0; x < 960; x += 4) {
                Rgb a = at({float(x), float(y)}), b = o.at({float(x), float(y)});
                if (a.r != b.r || a.g != b.g || a.b != b.b) return false;
            }
        }
        return true;
    }

  private:
    SDL_Surface* surface_ = nullptr;
};

class ScreenshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("dalewick-shots-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        const auto solid = [](Uint8 r, Uint8 g, Uint8 b) {
            // The colours are captured by value because the returned function is called after
            // solid() has ended.
            return [=](const SDL_PixelFormat* f, int, int) { return SDL_MapRGBA(f, r, g, b, 255); };
        };
        // Wider than high, so that a quarter turn or a scale on the wrong axis changes which
        // points are red.
        writePicture(dir_ / "red.png", 100, 50, solid(255, 0, 0));
        writePicture(dir_ / "blue.png", 100, 100, solid(0, 0, 255));
        writePicture(dir_ / "red full.png", 960, 640, solid(255, 0, 0));
        writePicture(dir_ / "blue full.png", 960, 640, solid(0, 0, 255));
        // Left half red, right half blue.
        writePicture(dir_ / "halves.png", 100, 100, [](const SDL_PixelFormat* f, int x, int) {
            return x < 50 ? SDL_MapRGBA(f, 255, 0, 0, 255) : SDL_MapRGBA(f, 0, 0, 255, 255);
        });
        // Top half red, bottom half blue.
        writePicture(dir_ / "top red.png", 100, 100, [](const SDL_PixelFormat* f, int, int y) {
            return y < 50 ? SDL_MapRGBA(f, 255, 0, 0, 255) : SDL_MapRGBA(f, 0, 0, 255, 255);
        });
        engine::HeadlessOptions options;
        options.assetFolders = {dir_.string()};
        runtime_ = std::make_unique<engine::HeadlessRuntime>(options);
    }
    void TearDown() override {
        // The runtime goes before the folder that holds its assets.
        runtime_.reset();
        std::error_code ec;
        // KEEP_SHOTS keeps the folder when set to anything, even to nothing. The error code stops
        // a failed removal from throwing in the teardown.
        if (!std::getenv("KEEP_SHOTS")) fs::remove_all(dir_, ec);
    }
    engine::Director& director() { return runtime_->director(); }

    // Runs a scene whose content is made by build, and lets one frame pass.
    void show(const std::function<void(engine::Scene&)>& build) {
        // The scene passes to the director here, so node pointers that build hands out are good
        // only while that scene lives.
        auto scene = engine::Scene::create();
        build(*scene);
        director().runWithScene(std::move(scene));
        runtime_->runFrames(1);
    }

    std::unique_ptr<Shot> shot(const std::string& name = "shot.png") {
        const fs::path file = dir_ / name;
        std::string error;
        // EXPECT is used because ASSERT can't stand in a function that returns a value.
        EXPECT_TRUE(engine::saveScreenshot(file.string(), error)) << error;
        // The pixels are read into memory at once, so a later shot may overwrite the same file
        // without changing this one.
        auto s = std::make_unique<Shot>(file);
        EXPECT_TRUE(s->ok());
        return s;
    }

    fs::path dir_;
    std::unique_ptr<engine::HeadlessRuntime> runtime_;
};

// The inside point must be red and the outside one black. Both are picked close to an edge in most
// cases, so that a wrong anchor, scale or turn moves the box off one or onto the other.
struct PlacementCase {
    const char* name;
    std::function<void(engine::Scene&)> build;
    Vec2 inside;
    Vec2 outside;
};

// A 100 by 50 red picture shows inside its box and nowhere near it.
TEST_F(ScreenshotTest, PictureAppearsWhereItsBoxIs) {
    const PlacementCase cases[] = {
        {"centre anchor",
         [](engine::Scene& s) {
             // The box runs from 430 to 530 across and 295 to 345 up, so x = 540 is just past its
             // right side.
             s.addChild(engine::Sprite::create("red.png"))->setPosition(480, 320);
         },
         {480, 320},
         {540, 320}},
        {"lower-left anchor, scale 2",
         [](engine::Scene& s) {
             auto* p = s.addChild(engine::Sprite::create("red.png"));
             // Anchored at its lower-left corner and doubled, the picture covers 100 to 300 across
             // and 100 to 200 up; (290, 190) is near the far corner.
             p->setAnchorPoint({0, 0});
             p->setPosition(100, 100);
             p->setScale(2);
         },
         {290, 190},
         {310, 150}},
        {"per-axis scale",
         [](engine::Scene& s) {
             auto* p = s.addChild(engine::Sprite::create("red.png"));
             p->setPosition(480, 320);
             // The box becomes 300 by 25. x = 620 is red only if the width was tripled, and y =
             // 335 is black only if the height was halved, as the full height would reach 345.
             p->setScale(3, 0.5f);
         },
         {620, 320},
         {480, 335}},
        {"rotated a quarter clockwise",
         [](engine::Scene& s) {
             auto* p = s.addChild(engine::Sprite::create("red.png"));
             p->setPosition(480, 320);
             // The turned box is 50 wide and 100 high, up to y = 370, so y = 365 is red although
             // the unturned box ends at 345. A flat colour can't tell which way it turned;
             // FlipAndRotationTurnThePicture does that.
             p->setRotation(90);
         },
         {480, 365},
         {530, 320}},
        {"child of a moved, scaled parent",
         [](engine::Scene& s) {
             auto* parent = s.addChild(engine::Node::create());
             parent->setPosition(200, 200);
             parent->setScale(0.5f);
             auto* p = parent->addChild(engine::Sprite::create("red.png"));
             p->setAnchorPoint({0, 0});
             // The parent's scale applies to the child's position and size alike: 200 + 0.5 * 400
             // = 400 for the corner, and 50 by 25 for the box.
             p->setPosition(400, 400);
         },
         {420, 410},
         {460, 420}},
        {"near the top of the screen (y grows upwards)",
         [](engine::Scene& s) {
             // With y taken downwards by mistake the picture would be centred at 640 - 600 = 40,
             // which is the point that must be black.
             s.addChild(engine::Sprite::create("red.png"))->setPosition(100, 600);
         },
         {100, 610},
         {100, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.build);
        auto s = shot();
        EXPECT_TRUE(isRed(s->at(c.inside)));
        EXPECT_TRUE(isBlack(s->at(c.outside)));
    }
}

// Edges land on the nearest pixel: a size a hair under whole pixels (as scales leave them)
// keeps every column and row, and a placement between pixels moves the whole picture.
TEST_F(ScreenshotTest, PictureEdgesLandOnTheNearestPixel) {
    struct EdgeCase {
        const char* name;
        Vec2 position;
        float scale;
        // firstRed is the lower-left pixel of the picture and lastRed the upper-right one; the
        // black points lie diagonally just outside them. In the case cut by the left side no
        // column comes before 0, so beforeBlack tests only the row below.
        Vec2 firstRed, lastRed, beforeBlack, afterBlack;
    };
    // clang-format off
    const EdgeCase cases[] = {
        {"a hair under its size", {100.0f, 100.0f}, 0.9999997f, {100, 100}, {199, 149}, {99, 99}, {200, 150}},
        {"between pixels",        {100.6f, 100.4f}, 1.0f,       {101, 100}, {200, 149}, {100, 99}, {201, 150}},
        {"partly off the left",   {-0.6f, 100.0f},  0.9999997f, {0, 100},   {98, 149},  {0, 99},   {99, 150}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show([&c](engine::Scene& s) {
            auto* p = s.addChild(engine::Sprite::create("red.png"));
            // With this anchor the edges are the position and the position plus the scaled size,
            // each rounded. At x = 100.6 they are 100.6 and 200.6, giving 101 and 201, so the last
            // red column is 200. At x = -0.6 they round to -1 and 99, and columns 0 to 98 show.
            p->setAnchorPoint({0, 0});
            p->setPosition(c.position);
            p->setScale(c.scale);
        });
        auto s = shot();
        EXPECT_TRUE(isRed(s->at(c.firstRed)));
        EXPECT_TRUE(isRed(s->at(c.lastRed)));
        EXPECT_TRUE(isBlack(s->at(c.beforeBlack)));
        EXPECT_TRUE(isBlack(s->at(c.afterBlack)));
    }
}

// Uses pictures of two colours, since a flat one looks the same flipped or turned by half.
TEST_F(ScreenshotTest, FlipAndRotationTurnThePicture) {
    show([](engine::Scene& s) {
        auto* plain = s.addChild(engine::Sprite::create("halves.png"));
        plain->setPosition(200, 320);
        auto* flipped = s.addChild(engine::Sprite::create("halves.png"));
        flipped->setPosition(500, 320);
        flipped->setFlippedX(true);
        auto* turned = s.addChild(engine::Sprite::create("top red.png"));
        turned->setPosition(800, 320);
        turned->setRotation(90);
        auto* upsideDown = s.addChild(engine::Sprite::create("top red.png"));
        upsideDown->setPosition(800, 500);
        upsideDown->setRotation(180);
    });
    auto s = shot();
    // The plain picture spans 150 to 250, so 175 and 225 are the middles of its halves. The
    // flipped one, 450 to 550, must have them the other way round.
    EXPECT_TRUE(isRed(s->at({175, 320})));
    EXPECT_TRUE(isBlue(s->at({225, 320})));
    EXPECT_TRUE(isBlue(s->at({475, 320})));
    EXPECT_TRUE(isRed(s->at({525, 320})));
    // Turned clockwise, the top edge faces right.
    EXPECT_TRUE(isRed(s->at({825, 320})))
        << s->at({825, 320}).r << "," << s->at({825, 320}).g << "," << s->at({825, 320}).b;
    EXPECT_TRUE(isBlue(s->at({775, 320})));
    // Centred at y = 500 and turned by half, the red top half now covers 450 to 500 and the blue
    // one 500 to 550.
    EXPECT_TRUE(isRed(s->at({800, 475})));
    EXPECT_TRUE(isBlue(s->at({800, 525})));
}

// A frame stored turned a quarter clockwise in its sheet shows upright, and mirrored when
// flipped: a 50 by 100 picture, red on top, blue below, left a green stripe.
TEST_F(ScreenshotTest, RotatedSheetFrameShowsUpright) {
    // Stored turned: the picture's top is the region's right side, its left the region's top.
    writePicture(dir_ / "sheet.png", 100, 50, [](const SDL_PixelFormat* f, int x, int y) {
        // The stripe is tested first so that it runs along the whole top of the region, and so
        // down the whole left side of the upright picture.
        if (y < 10) return SDL_MapRGBA(f, 0, 255, 0, 255);
        return x >= 50 ? SDL_MapRGBA(f, 255, 0, 0, 255) : SDL_MapRGBA(f, 0, 0, 255, 255);
    });
    {
        // The block closes the stream, so that the text is all in the file before the cache reads
        // it.
        std::ofstream plist(dir_ / "sheet.plist");
        // The frame's size is given upright, 50 by 100, although its region in the sheet is 100
        // wide and 50 high; the rotated key marks the difference.
        plist << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>frames</key><dict>
<key>turned.png</key><dict>
<key>frame</key><string>{{0,0},{50,100}}</string>
<key>offset</key><string>{0,0}</string>
<key>rotated</key><true/>
<key>sourceColorRect</key><string>{{0,0},{50,100}}</string>
<key>sourceSize</key><string>{50,100}</string>
</dict></dict>
<key>metadata</key><dict><key>format</key><integer>2</integer>
<key>textureFileName</key><string>sheet.png</string></dict>
</dict></plist>)";
    }
    ASSERT_TRUE(director().spriteFrameCache().addSpriteFramesWithFile("sheet.plist"));
    show([](engine::Scene& s) {
        auto* upright = s.addChild(engine::Sprite::createWithSpriteFrameName("turned.png"));
        upright->setPosition(300, 320);
        auto* mirrored = s.addChild(engine::Sprite::createWithSpriteFrameName("turned.png"));
        mirrored->setPosition(600, 320);
        mirrored->setFlippedX(true);
    });
    auto s = shot();
    EXPECT_TRUE(isRed(s->at({300, 345})));
    EXPECT_TRUE(isBlue(s->at({300, 295})));
    // Upright, the picture covers 275 to 325 and its ten-pixel stripe 275 to 285. Mirrored around
    // 600, the stripe lies at 615 to 625, which is why 622 is read below.
    const Rgb leftEdge = s->at({278, 320});
    EXPECT_TRUE(leftEdge.g > 200 && leftEdge.r < 60) << leftEdge.r << "," << leftEdge.g;
    const Rgb mirroredRight = s->at({622, 320});
    EXPECT_TRUE(mirroredRight.g > 200 && mirroredRight.r < 60);
    EXPECT_TRUE(isRed(s->at({600, 345})));
    EXPECT_TRUE(isBlack(s->at({300, 380})));  // 100 tall: nothing above 370
}

// Unlike a placement case, this one has a single look to meet, given as a predicate so that a
// range of colours can be accepted too.
struct LookCase {
    const char* name;
    std::function<void(engine::Scene&)> build;
    std::function<bool(Rgb)> expected;
};

TEST_F(ScreenshotTest, OpacityVisibilityAndOrder) {
    // Adds a picture covering 430 to 530 across and 270 to 370 up. The scene owns it, and the
    // pointer returned is for changing it while the scene is being built.
    const auto blueAt = [](engine::Scene& s) {
        auto* p = s.addChild(engine::Sprite::create("blue.png"));
        p->setPosition(480, 320);
        return p;
    };
    const LookCase cases[] = {
        {"opacity 0", [&](engine::Scene& s) { blueAt(s)->setOpacity(0); }, isBlack},
        {"half opacity", [&](engine::Scene& s) { blueAt(s)->setOpacity(128); },
         [](Rgb c) { return c.b > 100 && c.b < 160; }},
        {"hidden", [&](engine::Scene& s) { blueAt(s)->setVisible(false); }, isBlack},
        {"hidden parent",
         [](engine::Scene& s) {
             auto* parent = s.addChild(engine::Node::create());
             parent->setVisible(false);
             parent->addChild(engine::Sprite::create("blue.png"))->setPosition(480, 320);
         },
         isBlack},
        {"child with negative z behind its parent",
         [](engine::Scene& s) {
             auto* parent = s.addChild(engine::Sprite::create("halves.png"));
             parent->setPosition(480, 320);
             parent->addChild(engine::Sprite::create("blue.png"), -1)->setPosition(25, 50);
         },
         isRed},
        {"child with positive z above its parent",
         [](engine::Scene& s) {
             auto* parent = s.addChild(engine::Sprite::create("halves.png"));
             parent->setPosition(480, 320);
             parent->addChild(engine::Sprite::create("blue.png"), 1)->setPosition(25, 50);
         },
         isBlue},
        {"higher z among siblings on top",
         [](engine::Scene& s) {
             // Blue is added first but has the higher z, so it ends on top only if z counts before
             // the order of adding.
             s.addChild(engine::Sprite::create("blue.png"), 2)->setPosition(480, 320);
             s.addChild(engine::Sprite::create("red.png"), 1)->setPosition(480, 320);
         },
         isBlue},
        {"empty sprite",
         [](engine::Scene& s) {
             // The sprite has a 100 by 100 box but no picture, and the box must leave no trace.
             s.addChild(engine::Sprite::createEmpty({0, 0, 100, 100}))->setPosition(480, 320);
         },
         isBlack},
        {"missing picture shows its stand-in",
         [](engine::Scene& s) {
             s.addChild(engine::Sprite::create("no such picture.png"))->setPosition(480, 320);
         },
         [](Rgb c) { return !isBlack(c); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.build);
        auto s = shot();
        // The stand-in may have a pattern; any of a few points inside it counts.
        bool match = false;
        // All four points lie within the 100 by 100 box around the centre. For the parent drawn
        // above its child, 470 and 460 fall on its red left half, while 480 is already its first
        // blue column.
        for (Vec2 p : {Vec2{480, 320}, Vec2{470, 310}, Vec2{490, 330}, Vec2{460, 340}}) {
            match = match || c.expected(s->at(p));
        }
        EXPECT_TRUE(match);
    }
}

TEST_F(ScreenshotTest, ButtonShowsItsPressedLookWhileSelected) {
    // Points into the running scene, which owns the item through its menu, and is used after
    // show() returns.
    engine::MenuItemImage* item = nullptr;
    show([&](engine::Scene& s) {
        auto* menu = s.addChild(engine::Menu::create());
        item =
            menu->addChild(engine::MenuItemImage::create("red full.png", "blue full.png", nullptr));
        item->setPosition(480, 320);
    });
    // The unpressed look is checked first, so that the blue below can come only from the
    // selection.
    EXPECT_TRUE(isRed(shot()->at({480, 320})));
    // No frame runs between this and the next shot, so the drawing itself must pick the look from
    // the item's state.
    item->setSelected(true);
    EXPECT_TRUE(isBlue(shot()->at({480, 320})));
}

// The pictures fill the window, so at any point a pixel shows one scene, the other or a mix of
// them.
struct TransitionCase {
    engine::TransitionKind kind;
    // Checks on the frame half-way through; red is the scene going out, blue the one coming in.
    std::function<void(const Shot&)> midway;
};

TEST_F(ScreenshotTest, TransitionsShowBothScenesOnTheWay) {
    const TransitionCase cases[] = {
        {engine::TransitionKind::ProgressVertical,
         [](const Shot& s) {
             // Half-way, the band's edge should be near y = 320; 100 and 540 are each 220 away
             // from it, so the exact edge doesn't matter.
             EXPECT_TRUE(isBlue(s.at({480, 100})));  // the band grows from the bottom
             EXPECT_TRUE(isRed(s.at({480, 540})));
         }},
        {engine::TransitionKind::CrossFade,
         [](const Shot& s) {
             // An even mix of pure red and pure blue has about 128 of each. The bounds on both
             // channels rule out either scene showing alone.
             const Rgb c = s.at({480, 320});
             EXPECT_GT(c.r, 60);
             EXPECT_LT(c.r, 200);
             EXPECT_GT(c.b, 60);
             EXPECT_LT(c.b, 200);
         }},
        {engine::TransitionKind::FadeTilesBottomLeft,
         [](const Shot& s) {
             EXPECT_TRUE(isBlue(s.at({940, 620})));  // the wave starts at the top-right
             EXPECT_TRUE(isRed(s.at({20, 20})));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(engine::transitionKindName(c.kind)));
        show([](engine::Scene& s) {
            s.addChild(engine::Sprite::create("red full.png"))->setPosition(480, 320);
        });
        auto before = shot("before.png");
        auto next = engine::Scene::create();
        next->addChild(engine::Sprite::create("blue full.png"))->setPosition(480, 320);
        director().replaceScene(std::move(next), c.kind, 1.0f);
        // Half of the one-second transition. The assertion after it makes sure that the shot isn't
        // taken of a transition already over.
        runtime_->advance(0.5);
        ASSERT_NE(director().transition(), nullptr);
        auto midway = shot("midway.png");
        c.midway(*midway);
        // Brings the total to 1.5 seconds, past the end of the transition, so only the new scene
        // is left.
        runtime_->advance(1.0);
        ASSERT_EQ(director().transition(), nullptr);
        auto after = shot("after.png");
        EXPECT_TRUE(isRed(before->at({480, 320})));
        EXPECT_TRUE(isBlue(after->at({480, 320})));
        // Neither scene alone may pass for the half-way frame, whatever the points checked in
        // midway.
        EXPECT_FALSE(midway->sameAs(*before));
        EXPECT_FALSE(midway->sameAs(*after));
    }
}

// Every navigation screen draws a picture made of more than one colour.
TEST(ScreenScreenshots, ScreensDrawSomething) {
    for (const char* name : {"MainScene", "LoadingScene", "SelectionScene", "AnimalScene"}) {
        SCOPED_TRACE(name);
        const dalewick::ScreenEntry* entry = dalewick::findScreen(name);
        ASSERT_NE(entry, nullptr);
        // Entries that have no scene to create are passed over.
        if (!entry->createScene) continue;
        engine::HeadlessOptions options;
        options.assetFolders = {DALEWICK_PACK_DIR};
        // Each screen gets a runtime of its own, gone at the end of the round, so nothing carries
        // over to the next screen.
        engine::HeadlessRuntime runtime(options);
        runtime.director().runWithScene(entry->createScene());
        runtime.advance(1.0);
        const fs::path file =
            fs::temp_directory_path() / ("dalewick-screen-" + std::to_string(getpid()) + ".png");
        std::string error;
        ASSERT_TRUE(engine::saveScreenshot(file.string(), error)) << error;
        Shot shot(file);
        // The picture is already in memory, so the file can go before any check that might end the
        // test.
        fs::remove(file);
        ASSERT_TRUE(shot.ok());
        std::set<int> colours;
        for (int y = 0; y < 640; y += 8) {
            for (int x = 0; x < 960; x += 8) {
                const Rgb c = shot.at({float(x), float(y)});
                // Packs the three channels into one number so that the set counts distinct
                // colours: (1, 2, 3) becomes 0x010203.
                colours.insert(c.r << 16 | c.g << 8 | c.b);
            }
        }
        // At least three colours are needed among the 120 by 80 points sampled, so a plain
        // background with one flat colour on it isn't enough.
        EXPECT_GT(colours.size(), 2u);
    }
}

TEST(Screenshot, RefusesAnUnwritablePath) {
    engine::HeadlessRuntime runtime;
    // A scene is running, so that the refusal comes from the path and not from having nothing to
    // draw.
    runtime.director().runWithScene(engine::Scene::create());
    std::string error;
    EXPECT_FALSE(engine::saveScreenshot("/nonexistent-folder/shot.png", error));
    // A path in a missing folder must also leave a message for the caller; for the empty path
    // below only the refusal is checked.
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(engine::saveScreenshot("", error));
}

}  // namespace
