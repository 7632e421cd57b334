// Sound through SDL_mixer on the dummy audio device (the tests run with SDL_AUDIODRIVER=dummy).
#include "engine/backends/sdl/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/backends/sdl/opening_audio.h"
#include "engine/backends/sdl/pictures.h"
#include "engine/log.h"

// Opening the mixer loads D-Bus, which keeps its connection until the process ends; nothing of
// ours is left out of the leak check.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

namespace fs = std::filesystem;

// SDL keeps some state of its own between the tests' uses; it is released once at the end.
// SDL_mixer marks a paused channel with SDL's millisecond count, so a pause in the first
// millisecond after SDL starts is lost: the clock is started and run past zero first (a game
// pauses only long after its window opened).
class SdlShutdown : public ::testing::Environment {
  public:
    void SetUp() override {
        SDL_InitSubSystem(SDL_INIT_TIMER);
        while (SDL_GetTicks() == 0) SDL_Delay(1);
    }
    void TearDown() override { SDL_Quit(); }
};
const auto* const kSdlShutdown = ::testing::AddGlobalTestEnvironment(new SdlShutdown);

// A mono 16-bit PCM WAV of silence, `seconds` long.
void writeWav(const fs::path& path, double seconds) {
    const std::uint32_t rate = 22050;
    const auto samples = std::uint32_t(rate * seconds);
    const std::uint32_t data = samples * 2;
    std::ofstream f(path, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + data);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(data);
    std::vector<char> silence(data, 0);
    f.write(silence.data(), std::streamsize(silence.size()));
}

class MixerAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dalewick-sound-" + std::to_string(getpid()));
        fs::create_directories(dir_ / "Sounds");
        writeWav(dir_ / "Sounds" / "loop.mp3", 0.5);
        writeWav(dir_ / "Sounds" / "click.mp3", 0.05);
        assets_.setSearchPath({dir_.string()});
        logId_ = engine::logSignal().connect(
            [this](std::string_view, std::string_view text) { logs_.emplace_back(text); });
        engine::setLogToStderr(false);
    }
    void TearDown() override {
        engine::logSignal().disconnect(logId_);
        engine::setLogToStderr(true);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::size_t logsMentioning(const std::string& word) const {
        std::size_t n = 0;
        for (const auto& l : logs_) n += l.find(word) != std::string::npos;
        return n;
    }

    fs::path dir_;
    engine::AssetSource assets_;
    std::vector<std::string> logs_;
    std::uint64_t logId_ = 0;
};

TEST_F(MixerAudioTest, EffectsGetDistinctIdsAndStopByTheirId) {
    auto audio = engine::sdl::makeMixerAudio(assets_);
    ASSERT_EQ(dynamic_cast<engine::RecordingAudioBackend*>(audio.get()), nullptr)
        << "the dummy audio device did not open";
    std::set<std::uint32_t> ids;
    const std::uint32_t first = audio->playEffect("Sounds/loop.mp3", true, 1.0f, 0.0f, 1.0f);
    ids.insert(first);
    EXPECT_EQ(Mix_Playing(-1), 1);
    audio->stopEffect(first);
    EXPECT_EQ(Mix_Playing(-1), 0);

    // The next effect takes the freed channel; stopping the old id again leaves it alone.
    const std::uint32_t second = audio->playEffect("Sounds/loop.mp3", true, 1.0f, -1.0f, 0.5f);
    ids.insert(second);
    audio->stopEffect(first);
    EXPECT_EQ(Mix_Playing(-1), 1);
    for (float pan : {-1.0f, 0.3f, 1.0f, 7.0f}) {
        ids.insert(audio->playEffect("Sounds/click.mp3", false, 1.5f, pan, 2.0f));
    }
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(ids.count(0), 0u);
    audio->stopAllEffects();
    EXPECT_EQ(Mix_Playing(-1), 0);
    audio->stopEffect(0);
    audio->stopEffect(12345);
}

TEST_F(MixerAudioTest, MissingSoundsAreReportedOnceAndPlaySilently) {
    auto audio = engine::sdl::makeMixerAudio(assets_);
    const std::uint32_t a = audio->playEffect("Sounds/none.mp3", false, 1, 0, 1);
    const std::uint32_t b = audio->playEffect("Sounds/none.mp3", true, 1, 0, 1);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(logsMentioning("Sounds/none.mp3"), 1u);
    EXPECT_EQ(Mix_Playing(-1), 0);
    audio->stopEffect(b);

    // A file that is there but is no sound: reported, nothing plays.
    std::ofstream(dir_ / "Sounds" / "broken.mp3") << "not a sound";
    audio->playEffect("Sounds/broken.mp3", false, 1, 0, 1);
    audio->playEffect("Sounds/broken.mp3", false, 1, 0, 1);
    EXPECT_EQ(logsMentioning("Sounds/broken.mp3"), 1u);

    audio->playBackgroundMusic("Sounds/no music.mp3", true);
    audio->playBackgroundMusic("Sounds/no music.mp3", true);
    EXPECT_EQ(logsMentioning("Sounds/no music.mp3"), 1u);
    audio->playBackgroundMusic("Sounds/broken.mp3", true);
    audio->playBackgroundMusic("Sounds/broken.mp3", true);
    EXPECT_EQ(logsMentioning("music Sounds/broken.mp3"), 1u);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

// Effects expected ahead are decoded on the worker: one whose file has gone since still plays,
// and one missing or broken all along is reported when played, once, as ever.
TEST_F(MixerAudioTest, ExpectedEffectsAreDecodedAheadAndFailuresReportedWhenPlayed) {
    std::ofstream(dir_ / "Sounds" / "broken.mp3") << "not a sound";
    engine::sdl::AheadWorker worker;
    auto audio = engine::sdl::makeMixerAudio(assets_);
    const std::vector<std::string> files = {"Sounds/click.mp3", "Sounds/none.mp3",
                                            "Sounds/broken.mp3"};
    audio->expectEffects(files);
    // Waits for the worker: tasks run in order.
    worker.post([] {}).wait();
    fs::remove(dir_ / "Sounds" / "click.mp3");
    EXPECT_TRUE(logs_.empty());
    audio->playEffect("Sounds/click.mp3", true, 1, 0, 1);
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_TRUE(logs_.empty());
    for (int k = 0; k < 2; ++k) {
        audio->playEffect("Sounds/none.mp3", false, 1, 0, 1);
        audio->playEffect("Sounds/broken.mp3", false, 1, 0, 1);
    }
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_EQ(logsMentioning("Sounds/none.mp3"), 1u);
    EXPECT_EQ(logsMentioning("cannot play sound Sounds/broken.mp3"), 1u);
    EXPECT_EQ(logs_.size(), 2u);
    audio->stopAllEffects();
}

TEST_F(MixerAudioTest, MusicLoopsAndPausesWithTheApplication) {
    auto audio = engine::sdl::makeMixerAudio(assets_);
    audio->playBackgroundMusic("Sounds/loop.mp3", true);
    audio->setBackgroundMusicVolume(0.5f);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    const std::uint32_t id = audio->playEffect("Sounds/loop.mp3", true, 1, 0, 1);
    audio->pauseAll();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    EXPECT_EQ(Mix_Paused(-1), 1);
    audio->resumeAll();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    EXPECT_EQ(Mix_Paused(-1), 0);
    audio->stopEffect(id);
    // Starting the same music again (every build of the main menu does) restarts it.
    audio->playBackgroundMusic("Sounds/loop.mp3", true);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST_F(MixerAudioTest, NoAudioDeviceGivesASilentBackend) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-device", 1);
    auto audio = engine::sdl::makeMixerAudio(assets_);
    if (before) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
    ASSERT_NE(dynamic_cast<engine::RecordingAudioBackend*>(audio.get()), nullptr);
    EXPECT_NE(audio->playEffect("Sounds/click.mp3", false, 1, 0, 1), 0u);
    audio->playBackgroundMusic("Sounds/loop.mp3", true);
    audio->pauseAll();
    audio->resumeAll();
    EXPECT_GE(logsMentioning("no sound"), 1u);
}

// Sound opened on a worker after the first frame: what the game asked for before the device
// opened plays once it has, and the player starts without the mixer.
bool deviceOpen() {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

// Calls finishOpening between "frames" until it is done (a generous bound for a hang).
bool finishOpening(engine::sdl::OpeningAudio& audio) {
    for (int i = 0; i < 20000; ++i) {
        if (audio.finishOpening()) return true;
        SDL_Delay(1);
    }
    return false;
}

TEST_F(MixerAudioTest, OpeningWhatWasAskedBeforeTheDeviceOpenedPlaysOnIt) {
    engine::sdl::OpeningAudio audio(assets_);
    audio.playBackgroundMusic("Sounds/loop.mp3", true);
    audio.setBackgroundMusicVolume(0.5f);
    const std::uint32_t looping = audio.playEffect("Sounds/loop.mp3", true, 1, 0, 1);
    const std::uint32_t stopped = audio.playEffect("Sounds/loop.mp3", true, 1, 0, 1);
    const std::uint32_t cleared = audio.playEffect("Sounds/click.mp3", false, 1, 0, 1);
    EXPECT_NE(looping, 0u);
    EXPECT_NE(looping, stopped);
    EXPECT_NE(stopped, cleared);
    audio.stopEffect(stopped);
    EXPECT_FALSE(deviceOpen()) << "nothing opens before the first frame";

    ASSERT_TRUE(finishOpening(audio));
    ASSERT_TRUE(deviceOpen());
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    // The looping effect and the recent click; not the one stopped before.
    EXPECT_EQ(Mix_Playing(-1), 2);

    // The early id still stops its effect, and later ids are new ones.
    const std::uint32_t later = audio.playEffect("Sounds/loop.mp3", true, 1, 0, 1);
    EXPECT_NE(later, 0u);
    EXPECT_NE(later, looping);
    audio.stopEffect(looping);
    audio.stopEffect(cleared);
    EXPECT_EQ(Mix_Playing(-1), 1);
    audio.stopEffect(later);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_TRUE(logs_.empty());
}

TEST_F(MixerAudioTest, OpeningPausedAndStoppedBeforeOpeningStayThatWay) {
    engine::sdl::OpeningAudio audio(assets_);
    audio.playBackgroundMusic("Sounds/loop.mp3", true);
    audio.playEffect("Sounds/loop.mp3", true, 1, 0, 1);
    audio.stopAllEffects();
    audio.pauseAll();
    ASSERT_TRUE(finishOpening(audio));
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    audio.resumeAll();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST_F(MixerAudioTest, OpeningLeftBeforeOrWhileOpeningClosesEverything) {
    { engine::sdl::OpeningAudio never(assets_); }
    EXPECT_FALSE(deviceOpen());
    {
        engine::sdl::OpeningAudio opening(assets_);
        opening.playBackgroundMusic("Sounds/loop.mp3", true);
        EXPECT_FALSE(opening.finishOpening());  // starts the opening, then left at once
    }
    EXPECT_FALSE(deviceOpen());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(MixerAudioTest, OpeningNoDeviceIsReportedOnceAndPlaysSilently) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-device", 1);
    engine::sdl::OpeningAudio audio(assets_);
    const std::uint32_t early = audio.playEffect("Sounds/loop.mp3", true, 1, 0, 1);
    audio.playBackgroundMusic("Sounds/loop.mp3", true);
    const bool opened = finishOpening(audio);
    if (before) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
    ASSERT_TRUE(opened);
    EXPECT_FALSE(deviceOpen());
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find("no sound"), std::string::npos) << logs_[0];
    EXPECT_NE(audio.playEffect("Sounds/click.mp3", false, 1, 0, 1), 0u);
    audio.stopEffect(early);
    audio.pauseAll();
    audio.resumeAll();
    EXPECT_EQ(logs_.size(), 1u);
}

// The mixer's decoders bring some forty libraries; the player must not load them at start.
TEST(PlayerStart, TheMixerIsNotLoadedWithTheProgram) {
    std::FILE* out = popen("readelf -d '" DALEWICK_BINARY "'", "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, n);
    ASSERT_EQ(pclose(out), 0) << "readelf failed";
    EXPECT_NE(text.find("libSDL2-2.0.so"), std::string::npos) << text;
    EXPECT_EQ(text.find("libSDL2_mixer"), std::string::npos) << text;
}

}  // namespace
