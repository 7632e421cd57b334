// Every file name written in the scenes' code is in the pack (formatted "%d" names for every
// number the recipe declares), so the game never shows a stand-in out of the box.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "pack_fixture.h"

namespace dalewick::tools::testing {
namespace {

// The string literals of a C++ source text (plain "..." literals, escapes kept as written).
std::vector<std::string> stringLiterals(const std::string& text) {
    // Walks the text once. Comments are tracked as a state, while character and string literals
    // are consumed whole by inner loops, so a quote within a comment or a comment mark within a
    // string changes nothing.
    std::vector<std::string> out;
    enum { Code, LineComment, BlockComment } state = Code;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The null at the end of the text keeps a last slash or star from being paired with
        // something past the end.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (state == LineComment) {
            if (c == '\n') state = Code;
        } else if (state == BlockComment) {
            if (c == '*' && next == '/') {
                state = Code;
                // Steps over the closing slash, which could otherwise pair with a following slash
                // or star and open a new comment.
                ++i;
            }
        } else if (c == '/' && next == '/') {
            state = LineComment;
        } else if (c == '/' && next == '*') {
            state = BlockComment;
        } else if (c == '\'') {
            // A character literal: skip it, so '"' does not open a string.
            for (++i; i < text.size() && text[i] != '\''; ++i) {
                // Steps over the escaped character, so an escaped quote does not end the literal
                // early.
                if (text[i] == '\\') ++i;
            }
        } else if (c == '"') {
            std::string lit;
            // Stopping at a line end as well limits an unpaired quote to its own line.
            for (++i; i < text.size() && text[i] != '"' && text[i] != '\n'; ++i) {
                // Adds the backslash and moves on to the character after it, which the next line
                // adds unexamined. An escaped quote therefore stays in the literal and does not
                // close it.
                if (text[i] == '\\' && i + 1 < text.size()) lit += text[i++];
                lit += text[i];
            }
            out.push_back(lit);
        }
    }
    return out;
}

// The length is compared first, because the subtraction is unsigned and would wrap around for a
// text shorter than the ending.
bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Accepts a literal by its ending, case included, so patterns such as "dig%d.png" pass too. One
// with a backslash is refused, since escapes are kept as written and would not match a file's
// name.
bool isAssetName(const std::string& s) {
    // Fragments such as ".png" or "/1.png" are pieces of names built in code, not names.
    if (s.empty() || s.front() == '.' || s.front() == '/' || s.find('\\') != std::string::npos) {
        return false;
    }
    return endsWith(s, ".png") || endsWith(s, ".mp3") || endsWith(s, ".plist");
}

TEST(PackSourceScan, LiteralsAreFoundOutsideCommentsAndCharacterLiterals) {
    // A raw string, so the comment marks, quotes and backslashes reach the scanner as they would
    // stand in a source file.
    const std::string source = R"src(
        // "commented.png" is not code
        auto a = "main/sky.png"; char q = '"'; auto b = "Sounds/Rub 2.mp3";
        /* "block.png" */ auto c = "say \"hi\"";
        auto d = std::string("animal scene/eggs/") + "7" + ".png";
    )src";
    EXPECT_EQ(stringLiterals(source),
              (std::vector<std::string>{"main/sky.png", "Sounds/Rub 2.mp3", "say \\\"hi\\\"",
                                        "animal scene/eggs/", "7", ".png"}));
    EXPECT_TRUE(isAssetName("Sounds/Rub 2.mp3"));
    EXPECT_TRUE(isAssetName("particle.plist"));
    EXPECT_FALSE(isAssetName(".png"));
    EXPECT_FALSE(isAssetName("/1.png"));
    EXPECT_FALSE(isAssetName("main/"));
}

// A name found in the code and the source file it came from, kept for the failure message.
struct Use {
    std::string name;
    std::string file;
};

// Gathers the names from the sources first and looks them up afterwards, plain names directly and
// patterns through the recipe's ranges.
TEST(PackSourceScan, EveryFileTheScenesNameIsInThePack) {
    const Recipe& recipe = projectRecipe();
    std::set<std::string> frames;
    for (const SheetSpec& s : recipe.sheets) {
        // Frames of a sprite sheet need not be files of their own, so the names the recipe gives
        // them count as present. The last number is included.
        for (int n = s.first; n <= s.last; ++n) frames.insert(formatName(s.framePattern, n));
    }
    auto present = [&](const std::string& name) {
        return frames.count(name) || std::filesystem::is_regular_file(packDir() / name);
    };

    std::vector<Use> uses;
    std::size_t scanned = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(sourceDir() / "scenes")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        ++scanned;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string where = std::filesystem::relative(entry.path(), sourceDir()).string();
        const std::vector<std::string> literals = stringLiterals(text);
        std::vector<std::string> folders;
        for (const std::string& lit : literals) {
            // A literal that ends in a slash is taken as a folder that names may be joined to; a
            // lone slash or one with a leading slash is a fragment.
            if (lit.size() > 1 && lit.back() == '/' && lit.front() != '/') folders.push_back(lit);
        }
        // A second pass, because a folder may be written further down in the file than the names
        // joined to it.
        for (const std::string& lit : literals) {
            if (!isAssetName(lit)) continue;
            if (lit.find('/') == std::string::npos && !present(lit)) {
                // A bare file name joined to a folder named in the same file, as the map does
                // with its item pictures.
                bool joined = false;
                // One folder that holds the file is enough. With "animal scene/eggs/" in the same
                // source, a bare "7.png" is looked up as "animal scene/eggs/7.png". A name that
                // fits no folder is kept and judged below.
                for (const std::string& f : folders) joined = joined || present(f + lit);
                if (joined) continue;
            }
            uses.push_back({lit, where});
        }
        // Folders that names are built from must exist in the pack too.
        for (const std::string& f : folders) {
            // A folder with a format mark or a colon is not a plain path in the pack and cannot be
            // looked up as written.
            if (f.find_first_of("%:") != std::string::npos) continue;
            EXPECT_TRUE(std::filesystem::is_directory(packDir() / f))
                << where << " names the folder \"" << f << "\", which the pack lacks";
        }
    }
    // With nothing scanned or nothing found, the loop below would pass without checking anything.
    EXPECT_GT(scanned, 0u);
    EXPECT_FALSE(uses.empty());

    for (const Use& use : uses) {
        if (use.name.find("%d") == std::string::npos) {
            EXPECT_TRUE(present(use.name))
                << use.file << " names \"" << use.name << "\", which the pack lacks";
            continue;
        }
        const NameRange* range = nullptr;
        for (const NameRange& r : recipe.ranges) {
            if (r.pattern == use.name) range = &r;
        }
        // Fatal, because the range is read right after; the uses that follow are then not checked
        // in that run.
        ASSERT_NE(range, nullptr) << use.file << " formats \"" << use.name
                                  << "\" but the recipe declares no numbers for it";
        for (int n = range->first; n <= range->last; ++n) {
            EXPECT_TRUE(present(formatName(use.name, n)))
                << use.file << ": \"" << formatName(use.name, n) << "\" is missing";
        }
    }
}

// The ranges the game relies on, so the recipe cannot quietly lose a picture of a cycle.
TEST(PackSourceScan, TheRecipeDeclaresEveryNumberedSetTheGameCycles) {
    // The numbers each set must cover at least. The recipe may declare more: for 1 to 6, a range
    // of 1 to 8 passes and 1 to 5 fails.
    const struct {
        const char* pattern;
        int first, last;
    } cases[] = {
        {"loading scene/bg/%d.png", 1, 6},
        {"loading scene/bar/%d.png", 1, 6},
        {"selection scene/1/names/%d.png", 1, 9},
        {"animal scene/eggs/%d.png", 1, 7},
        {"home repairing/house/roof/%d.png", 1, 6},
        {"home repairing/house/walls/%d.png", 1, 6},
        {"home repairing/fence color/%d.png", 1, 6},
        {"home repairing/fence 2 color/%d.png", 1, 6},
        {"market scene/shelve/caps/%d.png", 1, 12},
        {"market scene/shelve/shelves color/%d.png", 1, 12},
        {"dig%d.png", 1, 7},
    };
    for (const auto& c : cases) {
        bool found = false;
        for (const NameRange& r : projectRecipe().ranges) {
            if (r.pattern == c.pattern) {
                found = true;
                EXPECT_LE(r.first, c.first) << c.pattern;
                EXPECT_GE(r.last, c.last) << c.pattern;
            }
        }
        // Without this a pattern that is gone from the recipe would pass, as the comparisons above
        // run only on a match.
        EXPECT_TRUE(found) << c.pattern;
    }
}

}  // namespace
}  // namespace dalewick::tools::testing
