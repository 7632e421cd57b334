/*
 * Checks how asset names are turned into files by writing small files to temporary folders and
 * making those the search path. A name is looked up in the folders in order, and resolve and read
 * must agree on whether it is allowed and found. The log is part of what is tested: a refused name
 * is reported on each call, but a missing or unreadable file only once per name.
 */
#include "engine/assets.h"

#include <gtest/gtest.h>

#include "resource_files.h"

namespace {

using namespace std::string_literals;
using restest::bytesOf;
using restest::LogRecorder;
using restest::TempFolder;

TEST(AssetSource, SearchesTheFoldersInOrder) {
    TempFolder overrides;
    TempFolder pack;
    overrides.write("animal scene/bg-1`.png", "override");
    pack.write("animal scene/bg-1`.png", "pack");
    pack.write("Sounds/Rub 2.mp3", "rub");

    engine::AssetSource assets;
    assets.setSearchPath({overrides.str(), pack.str()});
    // Both folders have this file, and the one listed first wins. The next name is only in the
    // second folder, so the search has to go on.
    EXPECT_EQ(assets.read("animal scene/bg-1`.png"), bytesOf("override"));
    EXPECT_EQ(assets.read("Sounds/Rub 2.mp3"), bytesOf("rub"));
    EXPECT_EQ(assets.resolve("Sounds/Rub 2.mp3"), (pack.path() / "Sounds/Rub 2.mp3").string());
    EXPECT_FALSE(assets.resolve("Sounds/none.mp3"));
    // A folder of the name is not a file.
    EXPECT_FALSE(assets.resolve("Sounds"));
}

TEST(AssetSource, ReadsEmptyFilesAsNoBytes) {
    TempFolder pack;
    pack.write("empty.plist", "");
    engine::AssetSource assets;
    assets.setSearchPath({pack.str()});
    const auto bytes = assets.read("empty.plist");
    // An empty file gives an engaged optional with no bytes, which callers can tell from a missing
    // file.
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->empty());
}

TEST(AssetSource, RefusesNamesThatLeaveTheFolders) {
    TempFolder root;
    // Only pack becomes the search path, so secret.txt lies one step above it, within reach of a
    // name with "..".
    root.write("pack/inside.png", "in");
    root.write("secret.txt", "secret");
    // Dots within a longer name are harmless: only a path part that is exactly ".." leads upwards.
    root.write("pack/a..b.png", "dots");
    root.write("pack/..x/y.png", "dotdir");
    root.write("pack/sub/z.png", "sub");

    struct Case {
        // A std::string and not a char pointer, so that the name with a zero byte keeps what
        // follows that byte.
        std::string name;
        bool allowed;
    };
    const Case cases[] = {
        {"../secret.txt", false},
        {"sub/../../secret.txt", false},
        {"sub\\..\\..\\secret.txt", false},
        {"..", false},
        {(root.path() / "secret.txt").string(), false},
        {"", false},
        {"inside.png\0/../../secret.txt"s, false},
        {"inside.png", true},
        {"./inside.png", true},
        {"sub//z.png", true},
        {"a..b.png", true},
        {"..x/y.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::AssetSource assets;
        assets.setSearchPath({(root.path() / "pack").string()});
        LogRecorder log;
        EXPECT_EQ(assets.resolve(c.name).has_value(), c.allowed);
        const auto bytes = assets.read(c.name);
        EXPECT_EQ(bytes.has_value(), c.allowed);
        if (bytes) {
            EXPECT_NE(*bytes, bytesOf("secret"));
        }
        // One line comes from resolve and one from read.
        EXPECT_EQ(log.count("refused asset name"), c.allowed ? 0 : 2);
    }
}

TEST(AssetSource, LogsAMissingFileOncePerName) {
    TempFolder pack;
    engine::AssetSource assets;
    assets.setSearchPath({pack.str()});
    LogRecorder log;

    EXPECT_FALSE(assets.read("garage scene/tool/ater pipe.png"));
    EXPECT_FALSE(assets.read("garage scene/tool/ater pipe.png"));
    EXPECT_FALSE(assets.read("Sounds/click.mp3"));
    EXPECT_FALSE(assets.read("Sounds/click.mp3"));

    // Four reads of two names leave two lines, each with the quoted name, and the first is also
    // checked for the folder searched.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("\"garage scene/tool/ater pipe.png\""), std::string::npos);
    EXPECT_NE(log.lines[0].find(pack.str()), std::string::npos);
    EXPECT_NE(log.lines[1].find("\"Sounds/click.mp3\""), std::string::npos);

    // The file turning up later is read; nothing more is logged.
    pack.write("Sounds/click.mp3", "click");
    EXPECT_EQ(assets.read("Sounds/click.mp3"), bytesOf("click"));
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST(AssetSource, LogsAnUnreadableFileOnce) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser from reading";
    TempFolder pack;
    pack.write("locked.png", "x");
    // Without any permission the file is still found but cannot be opened, which is a different
    // message from that of a missing file.
    std::filesystem::permissions(pack.path() / "locked.png", std::filesystem::perms::none);
    engine::AssetSource assets;
    assets.setSearchPath({pack.str()});
    LogRecorder log;
    EXPECT_FALSE(assets.read("locked.png"));
    EXPECT_FALSE(assets.read("locked.png"));
    EXPECT_EQ(log.count("could not read asset file \"locked.png\""), 1);
}

}  // namespace
