// The check of an art pack: a complete pack, real art in place of placeholders, a pack with a
// missing and a broken file, and the command line around it.
#include "app/asset_check.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/engine/resource_files.h"
#include "tests/support/tiff_fixture.h"

// Measuring sounds opens the mixer, which loads D-Bus, which keeps its connection until the
// process ends; nothing of ours is left out of the leak check.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A copy of the placeholder pack: every file the game names, each readable.
class ArtPack {
  public:
    ArtPack() {
        fs::copy(DALEWICK_PACK_DIR, folder_.path(), fs::copy_options::recursive);
        // The build's own files in the pack folder are none of the art.
        for (const char* name : {"CMakeFiles", "CTestTestfile.cmake", "cmake_install.cmake"}) {
            fs::remove_all(folder_.path() / name);
        }
    }
    std::string dir() const { return folder_.str(); }
    void write(const std::string& name, const tifftest::Bytes& bytes) {
        std::ofstream(folder_.path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void write(const std::string& name, const std::string& text) {
        write(name, tifftest::Bytes(text.begin(), text.end()));
    }
    void remove(const std::string& name) { fs::remove(folder_.path() / name); }
    void cut(const std::string& name, std::size_t keep) {
        std::ifstream in(folder_.path() / name, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        in.close();
        write(name, bytes.substr(0, keep));
    }

  private:
    restest::TempFolder folder_;
};

struct Checked {
    int status = -1;
    std::string text;
    json report;
    std::map<std::string, json> files;
};

Checked check(const ArtPack& pack) {
    Checked c;
    std::ostringstream table;
    c.status = dalewick::runAssetCheck(pack.dir(), false, table);
    c.text = table.str();
    std::ostringstream out;
    EXPECT_EQ(dalewick::runAssetCheck(pack.dir(), true, out), c.status);
    c.report = json::parse(out.str());
    for (const json& f : c.report.at("files")) c.files[f.at("name").get<std::string>()] = f;
    return c;
}

// Every named file whose state is not ok, with that state.
std::map<std::string, std::string> notOk(const Checked& c) {
    std::map<std::string, std::string> out;
    for (const auto& [name, f] : c.files) {
        if (f.at("state") != "ok") out[name] = f.at("state").get<std::string>();
    }
    return out;
}

TEST(AssetCheck, TheCompletePlaceholderPackPasses) {
    const ArtPack pack;
    const Checked c = check(pack);
    EXPECT_EQ(c.status, 0) << c.text;
    EXPECT_TRUE(c.report.at("complete"));
    EXPECT_EQ(notOk(c), (std::map<std::string, std::string>{}));
    EXPECT_TRUE(c.report.at("unused").empty()) << c.report.at("unused").dump();
    // Every kind of file is described, with its placeholder beside it.
    const json& sky = c.files.at("main/sky.png");
    EXPECT_EQ(sky.at("kind"), "picture");
    EXPECT_EQ(sky.at("width"), 960);
    EXPECT_EQ(sky.at("placeholder"), "960 by 680");
    EXPECT_EQ(c.files.at("Sounds/click.mp3").at("kind"), "sound");
    EXPECT_GT(c.files.at("Sounds/click.mp3").at("seconds").get<double>(), 0.0);
    EXPECT_EQ(c.files.at("Sounds/background music.mp3").at("kind"), "music");
    EXPECT_EQ(c.files.at("Sounds/fW_Red.plist").at("kind"), "particles");
    EXPECT_EQ(c.files.at("particle.plist").at("frames"), 7);
    EXPECT_NE(c.text.find("The pack is complete and readable."), std::string::npos) << c.text;
}

// Real art: an editor's sparkle with embedded gzip TIFF, a background of another size in TIFF,
// and a file under a name the game never asks for.
TEST(AssetCheck, RealArtIsDescribedAndSizeChangesAreCalledOut) {
    ArtPack pack;
    const tifftest::TiffSpec sparkle{64, 64, 4, true, COMPRESSION_LZW};
    pack.write(
        "Sounds/fW_Red.plist",
        restest::plistDoc("<dict><key>maxParticles</key><real>90</real><key>textureFileName</key>"
                          "<string>fW_Red.png</string><key>textureImageData</key><string>" +
                          restest::base64(restest::deflated(tifftest::tiffBytes(sparkle), true)) +
                          "</string></dict>"));
    pack.write("main/sky.png", tifftest::tiffBytes({400, 300, 3, false, COMPRESSION_NONE}));
    pack.write("main/skyy.png", restest::pngBytes(4, 4));
    const Checked c = check(pack);
    EXPECT_EQ(c.status, 0) << c.text;
    EXPECT_EQ(notOk(c), (std::map<std::string, std::string>{{"main/sky.png", "different"}}));
    const json& fx = c.files.at("Sounds/fW_Red.plist");
    EXPECT_TRUE(fx.at("embedded"));
    EXPECT_EQ(fx.at("width"), 64);
    EXPECT_EQ(fx.at("maxParticles"), 90);
    const json& sky = c.files.at("main/sky.png");
    EXPECT_EQ(sky.at("format"), "TIFF");
    EXPECT_EQ(sky.at("width"), 400);
    ASSERT_EQ(sky.at("changesPlay").size(), 1u);
    EXPECT_NE(sky.at("changesPlay")[0].get<std::string>().find("400 by 300, the placeholder 960"),
              std::string::npos);
    EXPECT_EQ(c.report.at("unused"), json::array({"main/skyy.png"}));
    EXPECT_NE(c.text.find("changes play: the picture is 400 by 300"), std::string::npos) << c.text;
}

TEST(AssetCheck, AMissingAndABrokenFileFailThePack) {
    ArtPack pack;
    pack.remove("Sounds/click.mp3");
    pack.cut("arrow.png", 60);
    pack.write("Sounds/sparkle.mp3", "ID3 and then nothing a sound library could play at all");
    const Checked c = check(pack);
    EXPECT_EQ(c.status, 1);
    EXPECT_FALSE(c.report.at("complete"));
    EXPECT_EQ(notOk(c), (std::map<std::string, std::string>{{"Sounds/click.mp3", "missing"},
                                                            {"arrow.png", "unreadable"},
                                                            {"Sounds/sparkle.mp3", "unreadable"}}));
    EXPECT_FALSE(c.files.at("Sounds/click.mp3").at("found"));
    EXPECT_EQ(c.files.at("arrow.png").at("problem"), "does not decode: the file is cut short");
    EXPECT_NE(c.text.find("1 missing, 2 unreadable"), std::string::npos) << c.text;
    EXPECT_NE(c.text.find("The pack is not complete and readable."), std::string::npos);
}

TEST(AssetCheck, ParticlesAndSheetsAreCheckedAsTheGameLoadsThem) {
    ArtPack pack;
    // A definition naming a picture the pack lacks, and a sheet with a frame gone.
    pack.write("showerParticle.plist",
               restest::plistDoc("<dict><key>maxParticles</key><real>10</real>"
                                 "<key>textureFileName</key><string>drop.png</string></dict>"));
    std::ifstream in(fs::path(pack.dir()) / "particle.plist");
    std::string sheet((std::istreambuf_iterator<char>(in)), {});
    const std::size_t at = sheet.find("<key>dig3.png</key>");
    ASSERT_NE(at, std::string::npos);
    sheet.replace(at, 19, "<key>dug3.png</key>");
    pack.write("particle.plist", sheet);
    const Checked c = check(pack);
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(notOk(c), (std::map<std::string, std::string>{{"showerParticle.plist", "unreadable"},
                                                            {"particle.plist", "unreadable"}}));
    EXPECT_NE(c.files.at("showerParticle.plist").at("problem").get<std::string>().find("drop.png"),
              std::string::npos);
    EXPECT_NE(c.files.at("particle.plist").at("problem").get<std::string>().find("\"dig3.png\""),
              std::string::npos);
}

// The program's exit status follows the check; the arguments are checked first.
TEST(AssetCheck, TheCommandLine) {
    ArtPack pack;
    const auto status = [](const std::string& args) {
        // The program's own leak check (in sanitizer builds) knows D-Bus's connection too.
        const std::string cmd = "LSAN_OPTIONS=suppressions='" DALEWICK_SOURCE_DIR
                                "/tests/desktop/lsan.supp' '" DALEWICK_BINARY "' " +
                                args + " >/dev/null 2>&1";
        const int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(status("--check-assets '" + pack.dir() + "'"), 0);
    EXPECT_EQ(status("--check-assets '" + pack.dir() + "' --json"), 0);
    pack.remove("arrow.png");
    EXPECT_EQ(status("--json --check-assets '" + pack.dir() + "'"), 1);
    EXPECT_EQ(status("--check-assets /no/such/folder"), 2);
    EXPECT_EQ(status("--check-assets"), 2);
    EXPECT_EQ(status("--json"), 2);
    EXPECT_EQ(status("--check-assets '" + pack.dir() + "' --driver"), 2);
}

}  // namespace
