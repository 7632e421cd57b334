#include "app/asset_check.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/headless.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/texture.h"
#include "pack.h"

namespace dalewick {

// The placeholder pack's recipe, built into the program (generated from assets/recipe.json).
extern const char* const kRecipeJson;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A picture whose side grows or shrinks by more than this changes every hit and overlap test
// noticeably.
constexpr double kSizeTolerance = 0.1;

enum class Kind { Picture, Sound, Music, Particles, Sheet };

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Picture:
            return "picture";
        case Kind::Sound:
            return "sound";
        case Kind::Music:
            return "music";
        case Kind::Particles:
            return "particles";
        case Kind::Sheet:
            return "sheet";
    }
    return "";
}

// A file the game names, with what its placeholder is.
struct Named {
    std::string name;
    Kind kind = Kind::Picture;
    int width = 0;  // pictures, particle pictures, sheet frames; 0 when not known
    int height = 0;
    double seconds = 0;               // sounds and music
    std::vector<std::string> frames;  // sheets: the frame names the game shows
};

// What the check found for one file.
struct Finding {
    const Named* named = nullptr;
    bool found = false;
    std::string problem;  // empty when readable
    std::string what;     // e.g. "PNG picture 32 by 32"
    std::string placeholder;
    std::vector<std::string> changes;  // differences from the placeholder that change play
    json detail = json::object();
};

std::string sizeText(int w, int h) {
    return std::to_string(w) + " by " + std::to_string(h);
}

std::string secondsText(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

bool farApart(int a, int placeholder) {
    return placeholder > 0 && std::fabs(double(a) / double(placeholder) - 1.0) > kSizeTolerance;
}

// Notes a size that changes what the game tests against.
void compareSize(Finding& f, int w, int h, const char* what) {
    const Named& n = *f.named;
    if (n.width <= 0) return;
    if (farApart(w, n.width) || farApart(h, n.height)) {
        f.changes.push_back(std::string(what) + " is " + sizeText(w, h) + ", the placeholder " +
                            sizeText(n.width, n.height) + ": every hit and overlap test changes");
    }
}

std::vector<Named> namedFiles(const tools::Recipe& recipe) {
    std::vector<Named> out;
    std::set<std::string> seen;
    const auto add = [&](Named n) {
        if (seen.insert(n.name).second) out.push_back(std::move(n));
    };
    const auto pictureSize = [&](const std::string& name) -> std::pair<int, int> {
        for (const tools::PictureSpec& p : recipe.pictures) {
            if (p.name == name) return {p.width, p.height};
        }
        return {0, 0};
    };
    for (const tools::PictureSpec& p : recipe.pictures) {
        add({p.name, Kind::Picture, p.width, p.height, 0, {}});
    }
    for (const tools::SoundSpec& s : recipe.sounds) {
        add({s.name,
             Kind::Sound,
             0,
             0,
             double(tools::synthesize(s).size()) / tools::kSampleRate,
             {}});
    }
    for (const tools::MusicSpec& m : recipe.music) {
        add({m.name,
             Kind::Music,
             0,
             0,
             double(tools::synthesize(m).size()) / tools::kSampleRate,
             {}});
    }
    for (const tools::ParticleSpec& p : recipe.particles) {
        const auto [w, h] = p.embedded ? std::pair{p.embedded->width, p.embedded->height}
                                       : pictureSize(p.textureFile);
        add({p.name, Kind::Particles, w, h, 0, {}});
    }
    for (const tools::SheetSpec& s : recipe.sheets) {
        Named sheet{s.name, Kind::Sheet, s.frameWidth, s.frameHeight, 0, {}};
        for (int i = s.first; i <= s.last; ++i) {
            sheet.frames.push_back(tools::formatName(s.framePattern, i));
        }
        add(std::move(sheet));
        add({s.textureFile, Kind::Picture, 0, 0, 0, {}});
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) return std::nullopt;
    return bytes;
}

void checkPicture(Finding& f, std::vector<std::uint8_t> bytes) {
    const engine::PictureCheck check = engine::checkPicture(bytes);
    if (check.fault != engine::PictureCheck::Fault::None) {
        f.problem = engine::describePictureFault(check);
        return;
    }
    f.what = check.format + " picture " + sizeText(check.width, check.height) +
             (check.gzipped ? ", gzip-compressed" : "");
    f.detail["format"] = check.format;
    f.detail["gzipped"] = check.gzipped;
    f.detail["width"] = check.width;
    f.detail["height"] = check.height;
    compareSize(f, check.width, check.height, "the picture");
}

// The sound library, opened on its silent driver for measuring lengths.
class Mixer {
  public:
    Mixer() {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error_ = SDL_GetError();
            return;
        }
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            error_ = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        Mix_QuerySpec(&frequency_, &format_, &channels_);
        open_ = true;
    }
    ~Mixer() {
        if (!open_) return;
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // The length in seconds as the game would play it, or empty with why.
    std::optional<double> length(const std::vector<std::uint8_t>& bytes, bool music,
                                 std::string& why) const {
        if (!open_) {
            why = "the sound library cannot start: " + error_;
            return std::nullopt;
        }
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
        if (!rw) {
            why = SDL_GetError();
            return std::nullopt;
        }
        if (music) {
            Mix_Music* m = Mix_LoadMUS_RW(rw, 1);
            if (!m) {
                why = std::string("not a sound the game can play: ") + Mix_GetError();
                return std::nullopt;
            }
            const double seconds = Mix_MusicDuration(m);
            Mix_FreeMusic(m);
            return std::max(0.0, seconds);
        }
        Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
        if (!chunk) {
            why = std::string("not a sound the game can play: ") + Mix_GetError();
            return std::nullopt;
        }
        const double frameBytes = double(channels_) * double(SDL_AUDIO_BITSIZE(format_) / 8);
        const double seconds = double(chunk->alen) / frameBytes / double(frequency_);
        Mix_FreeChunk(chunk);
        return seconds;
    }

  private:
    bool open_ = false;
    std::string error_;
    int frequency_ = 0;
    Uint16 format_ = 0;
    int channels_ = 0;
};

void checkSound(Finding& f, const std::vector<std::uint8_t>& bytes, const Mixer& mixer) {
    std::string why;
    const std::optional<double> seconds = mixer.length(bytes, f.named->kind == Kind::Music, why);
    if (!seconds) {
        f.problem = why;
        return;
    }
    f.what = std::string(f.named->kind == Kind::Music ? "music" : "sound") + " of " +
             secondsText(*seconds);
    f.detail["seconds"] = *seconds;
}

// Log lines the engine writes while a file is loaded.
class LogLines {
  public:
    LogLines() {
        id_ = engine::logSignal().connect(
            [this](std::string_view, std::string_view text) { lines_.emplace_back(text); });
    }
    ~LogLines() { engine::logSignal().disconnect(id_); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    // Every line so far, joined; empty for none.
    std::string joined() const {
        std::string all;
        for (const std::string& l : lines_) all += (all.empty() ? "" : "; ") + l;
        return all;
    }

  private:
    std::uint64_t id_ = 0;
    std::vector<std::string> lines_;
};

void describeTexture(Finding& f, const engine::Texture& t, const std::string& ofWhat) {
    f.detail["picture"] = t.name();
    f.detail["width"] = t.pixelsWide();
    f.detail["height"] = t.pixelsHigh();
    f.what += ofWhat + " \"" + t.name() + "\" " + sizeText(t.pixelsWide(), t.pixelsHigh());
}

// Loads the definition as the game does, from the pack alone.
void checkParticles(Finding& f) {
    const LogLines log;
    const std::unique_ptr<engine::ParticleSystem> ps =
        engine::ParticleSystem::create(f.named->name);
    const engine::Texture* t = ps->texture();
    if (ps->config().maxParticles <= 0 || !t || t->isStandIn()) {
        f.problem = log.joined();
        if (f.problem.empty()) f.problem = "the definition makes no particles";
        return;
    }
    f.what = "particle definition of " + std::to_string(ps->config().maxParticles) +
             " particles, picture";
    describeTexture(f, *t, "");
    f.detail["maxParticles"] = ps->config().maxParticles;
    f.detail["embedded"] = t->name() == f.named->name + "#embedded";
    // Particles are drawn at their own sizes: the picture's size changes no test.
}

void checkSheet(Finding& f) {
    const LogLines log;
    engine::SpriteFrameCache& frames = engine::director().spriteFrameCache();
    frames.removeAll();
    const bool read = frames.addSpriteFramesWithFile(f.named->name);
    std::vector<std::string> absent;
    const engine::SpriteFrame* sample = nullptr;
    for (const std::string& name : f.named->frames) {
        const engine::SpriteFrame* frame = frames.frame(name);
        if (!frame) absent.push_back("\"" + name + "\"");
        if (frame && !sample) sample = frame;
    }
    if (!read || !absent.empty() || !sample || sample->texture->isStandIn()) {
        f.problem = log.joined();
        if (!absent.empty()) {
            std::string list;
            for (const std::string& a : absent) list += (list.empty() ? "" : ", ") + a;
            f.problem += (f.problem.empty() ? "" : "; ") + std::string("no frame ") + list;
        }
        if (f.problem.empty()) f.problem = "the sheet cannot be read";
        return;
    }
    f.what = "sheet of " + std::to_string(frames.size()) + " frames, picture";
    describeTexture(f, *sample->texture, "");
    f.detail["frames"] = frames.size();
    const int w = int(sample->originalSize.width);
    const int h = int(sample->originalSize.height);
    f.detail["frameWidth"] = w;
    f.detail["frameHeight"] = h;
    compareSize(f, w, h, "a frame");
}

std::string placeholderText(const Named& n) {
    switch (n.kind) {
        case Kind::Picture:
            return n.width > 0 ? sizeText(n.width, n.height) : "";
        case Kind::Sound:
        case Kind::Music:
            return secondsText(n.seconds);
        case Kind::Particles:
            return n.width > 0 ? "picture " + sizeText(n.width, n.height) : "";
        case Kind::Sheet:
            return std::to_string(n.frames.size()) + " frames of " + sizeText(n.width, n.height);
    }
    return "";
}

// Files in the folder that the game never asks for: most often a name spelt differently.
std::vector<std::string> unusedFiles(const fs::path& folder, const std::vector<Named>& named) {
    std::set<std::string> names;
    for (const Named& n : named) names.insert(n.name);
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path relPath = it->path().lexically_relative(folder);
        // Hidden files (a desktop's folder notes) are nobody's art.
        if (std::any_of(relPath.begin(), relPath.end(),
                        [](const fs::path& part) { return part.string().starts_with('.'); })) {
            continue;
        }
        const std::string rel = relPath.generic_string();
        if (!names.count(rel)) out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void writeTable(std::ostream& out, const std::string& folder, const std::vector<Finding>& all,
                const std::vector<std::string>& unused) {
    std::size_t width = 4;
    for (const Finding& f : all) width = std::max(width, f.named->name.size());
    const auto pad = [](std::string s, std::size_t w) {
        s.resize(std::max(s.size(), w), ' ');
        return s;
    };
    out << "Art pack " << folder << "\n\n";
    out << pad("FILE", width) << "  " << pad("STATE", 10) << "  WHAT IT IS, OR WHAT IS WRONG\n";
    std::size_t missing = 0, unreadable = 0, changing = 0;
    for (const Finding& f : all) {
        std::string state = "ok";
        std::string what = f.what;
        if (!f.found) {
            state = "missing";
            ++missing;
        } else if (!f.problem.empty()) {
            state = "unreadable";
            what = f.problem;
            ++unreadable;
        } else if (!f.changes.empty()) {
            state = "different";
            ++changing;
        }
        if (!f.placeholder.empty()) {
            what += (what.empty() ? "" : "; ") + ("placeholder " + f.placeholder);
        }
        out << pad(f.named->name, width) << "  " << pad(state, 10) << "  " << what << "\n";
        for (const std::string& c : f.changes) {
            out << pad("", width) << "  " << pad("", 10) << "  changes play: " << c << "\n";
        }
    }
    for (const std::string& u : unused) {
        out << pad(u, width) << "  " << pad("unused", 10) << "  the game names no such file\n";
    }
    out << "\n"
        << all.size() << " files named by the game: " << all.size() - missing << " in the pack, "
        << missing << " missing, " << unreadable << " unreadable, " << changing
        << " that change play; " << unused.size() << " files the game does not use.\n"
        << (missing + unreadable == 0 ? "The pack is complete and readable.\n"
                                      : "The pack is not complete and readable.\n");
}

void writeJson(std::ostream& out, const std::string& folder, const std::vector<Finding>& all,
               const std::vector<std::string>& unused, bool complete) {
    json files = json::array();
    for (const Finding& f : all) {
        json j = f.detail;
        j["name"] = f.named->name;
        j["kind"] = kindName(f.named->kind);
        j["state"] = !f.found             ? "missing"
                     : !f.problem.empty() ? "unreadable"
                     : !f.changes.empty() ? "different"
                                          : "ok";
        j["found"] = f.found;
        j["problem"] = f.problem.empty() ? json(nullptr) : json(f.problem);
        j["what"] = f.what;
        j["placeholder"] = f.placeholder;
        j["changesPlay"] = f.changes;
        files.push_back(std::move(j));
    }
    out << json{{"folder", folder}, {"complete", complete}, {"files", files}, {"unused", unused}}
               .dump(2)
        << "\n";
}

}  // namespace

int runAssetCheck(const std::string& folder, bool asJson, std::ostream& out) {
    std::string error;
    const std::optional<tools::Recipe> recipe = tools::parseRecipe(kRecipeJson, error);
    if (!recipe) {
        out << "dalewick: the built-in list of files is damaged: " << error << "\n";
        return 1;
    }
    const std::vector<Named> named = namedFiles(*recipe);
    // The pack alone, so that nothing it lacks is taken from the placeholders.
    engine::HeadlessRuntime runtime({{folder}, 1, false});
    const Mixer mixer;
    std::vector<Finding> findings;
    for (const Named& n : named) {
        Finding f;
        f.named = &n;
        f.placeholder = placeholderText(n);
        std::error_code ec;
        const fs::path path = fs::path(folder) / n.name;
        f.found = fs::is_regular_file(path, ec);
        if (f.found) {
            if (n.kind == Kind::Particles) {
                checkParticles(f);
            } else if (n.kind == Kind::Sheet) {
                checkSheet(f);
            } else if (std::optional<std::vector<std::uint8_t>> bytes = readFile(path)) {
                if (n.kind == Kind::Picture) {
                    checkPicture(f, std::move(*bytes));
                } else {
                    checkSound(f, *bytes, mixer);
                }
            } else {
                f.problem = "cannot be read";
            }
        }
        findings.push_back(std::move(f));
    }
    const bool complete = std::all_of(findings.begin(), findings.end(), [](const Finding& f) {
        return f.found && f.problem.empty();
    });
    const std::vector<std::string> unused = unusedFiles(folder, named);
    if (asJson) {
        writeJson(out, folder, findings, unused, complete);
    } else {
        writeTable(out, folder, findings, unused);
    }
    return complete ? 0 : 1;
}

}  // namespace dalewick
