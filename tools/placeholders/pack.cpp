/*
 * Turns JSON recipe text into checked specs, then renders or synthesizes each spec and writes the
 * results as files. parseRecipe hands each section to its own parser; these fill one shared
 * Recipe, and a call to fail throws out to parseRecipe, which returns an error text and no recipe.
 * Names are compared across sections only once all sections are in. writePack and synthesize rely
 * on the limits the parsers enforce (sizes, durations, beats, first not above last), so a Recipe
 * built by other means has to keep them too.
 */
#include "pack.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <set>
#include <system_error>

#include "encode.h"

namespace dalewick::tools {
namespace {

using Json = nlohmann::json;

// Thrown inside the parser only, turned into the error text at its edge.
struct RecipeError {
    std::string text;
};

// The entry comes first in the message, as in: sound "boing": unknown wave "saw".
[[noreturn]] void fail(std::string_view where, std::string_view what) {
    throw RecipeError{std::string(where) + ": " + std::string(what)};
}

// The result refers into obj, so it is valid only as long as the parsed document; parseRecipe
// keeps that document alive while the section parsers run.
const Json& need(const Json& obj, const char* key, std::string_view where) {
    if (!obj.is_object() || !obj.contains(key)) fail(where, std::string("missing \"") + key + "\"");
    return obj.at(key);
}

// An absent key gives the fallback, or fails when required; a key holding another type, null
// included, fails either way. For an entry that is not an object, contains is false, so a required
// name is reported as missing.
std::string text(const Json& obj, const char* key, std::string_view where,
                 const std::string& fallback = {}, bool required = false) {
    if (!obj.contains(key)) {
        if (required) fail(where, std::string("missing \"") + key + "\"");
        return fallback;
    }
    if (!obj.at(key).is_string()) fail(where, std::string("\"") + key + "\" must be a string");
    return obj.at(key).get<std::string>();
}

double number(const Json& obj, const char* key, std::string_view where, double fallback) {
    if (!obj.contains(key)) return fallback;
    if (!obj.at(key).is_number()) fail(where, std::string("\"") + key + "\" must be a number");
    return obj.at(key).get<double>();
}

Rgba colour(const Json& value, std::string_view where) {
    Rgba c;
    if (!value.is_string() || !parseColor(value.get<std::string>(), c)) {
        fail(where, "colours are written \"#rrggbb\" or \"#rrggbbaa\"");
    }
    return c;
}

// A number written 64.0 is refused just like 64.5, because the JSON library stores both as
// floating point; nothing is rounded quietly.
std::pair<int, int> pairOf(const Json& value, std::string_view where, const char* what) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() ||
        !value[1].is_number_integer()) {
        fail(where, std::string("\"") + what + "\" must be two whole numbers");
    }
    return {value[0].get<int>(), value[1].get<int>()};
}

// A misspelt key would otherwise be dropped without a word.
void onlyKeys(const Json& obj, std::initializer_list<std::string_view> keys,
              std::string_view where) {
    // Without this test items() would also walk an array and hand out its indexes as keys.
    if (!obj.is_object()) fail(where, "must be an object");
    for (const auto& [key, value] : obj.items()) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            fail(where, "unknown key \"" + key + "\"");
        }
    }
}

void checkName(const std::string& name, std::string_view where) {
    std::string why;
    if (!isSafePackName(name, why)) fail(where, why);
}

// The numbers a "%d" entry stands for; a single entry without "%d" gives one number.
std::pair<int, int> rangeOf(const Json& e, const std::string& name, std::string_view where) {
    const bool formatted = name.find("%d") != std::string::npos;
    if (!e.contains("range")) {
        if (formatted) fail(where, "a name with %d needs a \"range\"");
        // Equal ends make the loop in parsePictures run once, which is how a plain name yields one
        // picture.
        return {0, 0};
    }
    if (!formatted) fail(where, "\"range\" is only for names with %d");
    auto [first, last] = pairOf(e.at("range"), where, "range");
    // The difference is one less than the count: 1..100 gives 99 and passes, 1..101 gives 100 and
    // fails.
    if (first > last || last - first > 99)
        fail(where, "\"range\" must be first..last, at most 100");
    return {first, last};
}

// Serves both listed pictures and embedded particle textures, so the keys of both are accepted.
// The name is left empty for the caller to set, and "range", "colors" and "labels" are left to
// parsePictures, which applies them number by number.
PictureSpec pictureOf(const Json& e, const std::string& where) {
    onlyKeys(e,
             {"name", "size", "shape", "color", "accent", "label", "variant", "amount", "fill",
              "holes", "range", "colors", "labels", "labelAt", "file"},
             where);
    PictureSpec p;
    auto [w, h] = pairOf(need(e, "size", where), where, "size");
    if (w < 1 || h < 1 || w > 4096 || h > 4096) fail(where, "\"size\" must be 1..4096 each way");
    p.width = w;
    p.height = h;
    p.shape = text(e, "shape", where, {}, true);
    if (!isKnownShape(p.shape)) fail(where, "unknown shape \"" + p.shape + "\"");
    if (e.contains("color")) p.color = colour(e.at("color"), where);
    if (e.contains("accent")) p.accent = colour(e.at("accent"), where);
    p.label = text(e, "label", where);
    p.variant = int(number(e, "variant", where, 1));
    p.amount = float(number(e, "amount", where, 1));
    p.fill = float(number(e, "fill", where, 1));
    if (p.fill <= 0 || p.fill > 1) fail(where, "\"fill\" must be in (0, 1]");
    if (e.contains("labelAt")) {
        const Json& at = e.at("labelAt");
        if (!at.is_array() || at.size() != 2 || !at[0].is_number() || !at[1].is_number()) {
            fail(where, "\"labelAt\" is [x, y] as parts of the size");
        }
        // Values outside the picture are pulled to its edge, not refused. A given position is
        // therefore never negative, and -1 remains only where "labelAt" is absent.
        p.labelX = std::clamp(at[0].get<float>(), 0.0f, 1.0f);
        p.labelY = std::clamp(at[1].get<float>(), 0.0f, 1.0f);
    }
    if (e.contains("holes")) {
        for (const Json& hole : e.at("holes")) {
            if (!hole.is_array() || hole.size() != 4) fail(where, "a hole is [x, y, w, h]");
            p.holes.push_back({hole[0].get<float>(), hole[1].get<float>(), hole[2].get<float>(),
                               hole[3].get<float>()});
        }
    }
    return p;
}

// One entry can become many specs: "bg/%d.png" with the range 1..6 gives bg/1.png to bg/6.png. The
// common fields are read and checked once into base, and each number then changes its own copy.
void parsePictures(const Json& list, Recipe& r) {
    for (const Json& e : list) {
        const std::string name = text(e, "name", "a picture", {}, true);
        const std::string where = "picture \"" + name + "\"";
        checkName(name, where);
        const PictureSpec base = pictureOf(e, where);
        const bool formatted = name.find("%d") != std::string::npos;
        auto [first, last] = rangeOf(e, name, where);
        if (formatted) r.ranges.push_back({name, first, last});
        for (int n = first; n <= last; ++n) {
            PictureSpec p = base;
            if (formatted) {
                const int i = n - first;
                p.name = formatName(name, n);
                p.label = formatName(base.label, n);
                // Replaces a "variant" given in the entry, which therefore counts only for a
                // single picture.
                p.variant = n;
                if (e.contains("colors")) {
                    const Json& colours = e.at("colors");
                    if (!colours.is_array() || colours.empty()) fail(where, "\"colors\" is a list");
                    // Colours repeat when the list is shorter than the range: with three colours
                    // and 1..6, number 4 has i = 3 and takes the first colour again.
                    p.color = colour(colours[std::size_t(i) % colours.size()], where);
                }
                if (e.contains("labels")) {
                    const Json& labels = e.at("labels");
                    // Labels do not repeat as colours do: 3..5 needs exactly three, the first
                    // going to number 3. They take the place of the label formatted above.
                    if (!labels.is_array() || labels.size() != std::size_t(last - first + 1)) {
                        fail(where, "\"labels\" needs one label per number");
                    }
                    p.label = labels[std::size_t(i)].get<std::string>();
                }
            } else {
                p.name = name;
            }
            r.pictures.push_back(std::move(p));
        }
    }
}

void parseSounds(const Json& list, Recipe& r) {
    static const std::set<std::string, std::less<>> kWaves{"sine",  "square", "triangle", "noise",
                                                           "chirp", "laugh",  "pop"};
    for (const Json& e : list) {
        SoundSpec s;
        s.name = text(e, "name", "a sound", {}, true);
        const std::string where = "sound \"" + s.name + "\"";
        onlyKeys(e, {"name", "wave", "freq", "to", "duration", "volume", "loop"}, where);
        checkName(s.name, where);
        s.wave = text(e, "wave", where, "sine");
        if (!kWaves.count(s.wave)) fail(where, "unknown wave \"" + s.wave + "\"");
        s.freq = number(e, "freq", where, 440);
        // Read after freq, since it defaults to it: a sound without "to" keeps one pitch.
        s.to = number(e, "to", where, s.freq);
        s.duration = number(e, "duration", where, 0.2);
        s.volume = number(e, "volume", where, 0.6);
        s.loop = e.value("loop", false);
        // The lower limit gives 441 samples at 22050 Hz, so synthesize never divides by a zero
        // length or a zero attack time.
        if (s.duration < 0.02 || s.duration > 10) fail(where, "\"duration\" must be 0.02..10 s");
        // The upper limit stays below 11025 Hz, half the sample rate and the highest frequency the
        // samples can represent.
        if (s.freq <= 0 || s.freq > 10000 || s.to <= 0 || s.to > 10000) {
            fail(where, "frequencies must be 0..10000 Hz");
        }
        if (s.volume <= 0 || s.volume > 1) fail(where, "\"volume\" must be in (0, 1]");
        r.sounds.push_back(s);
    }
}

void parseMusic(const Json& list, Recipe& r) {
    for (const Json& e : list) {
        MusicSpec m;
        m.name = text(e, "name", "a tune", {}, true);
        const std::string where = "tune \"" + m.name + "\"";
        onlyKeys(e, {"name", "beat", "volume", "melody", "bass"}, where);
        checkName(m.name, where);
        m.beat = number(e, "beat", where, 0.25);
        m.volume = number(e, "volume", where, 0.5);
        // A value that is not a list of numbers makes get throw the JSON library's own exception,
        // for which parseRecipe has a second catch.
        m.melody = need(e, "melody", where).get<std::vector<int>>();
        if (e.contains("bass")) m.bass = e.at("bass").get<std::vector<int>>();
        // The shortest beat still spans more than 1000 samples, so no note comes out with zero
        // length.
        if (m.melody.empty() || m.beat < 0.05 || m.beat > 2) fail(where, "needs notes and a beat");
        r.music.push_back(m);
    }
}

void parseParticles(const Json& list, Recipe& r) {
    for (const Json& e : list) {
        ParticleSpec p;
        p.name = text(e, "name", "a particle definition", {}, true);
        const std::string where = "particles \"" + p.name + "\"";
        onlyKeys(e, {"name", "texture", "keys"}, where);
        checkName(p.name, where);
        const Json& texture = need(e, "texture", where);
        // "file" alone names a picture of the pack; with a "size" the picture is embedded
        // and "file" is only the name a real picture beside the definition would take over.
        p.textureFile = text(texture, "file", where);
        if (!p.textureFile.empty()) checkName(p.textureFile, where);
        if (texture.contains("size")) {
            // Goes through the same checks as a listed picture but stays out of r.pictures, so
            // writePack makes no separate file for it and its name takes no part in the duplicate
            // check.
            p.embedded = pictureOf(texture, where + " texture");
            p.embedded->name = p.name + "#texture";
        } else if (p.textureFile.empty()) {
            fail(where, "the texture needs a \"file\", a \"size\" to embed, or both");
        }
        // The JSON library keeps object members sorted by key, so the definition lists them in
        // that order and not as typed in the recipe.
        for (const auto& [key, value] : need(e, "keys", where).items()) {
            if (!value.is_number()) fail(where, "key \"" + key + "\" must be a number");
            p.numbers.emplace_back(key, value.get<double>());
            // Must grow in step with numbers, because writePack pairs the two lists by index. The
            // flag tells 5 from 5.0, which become the same double in the line above.
            p.isInteger.emplace_back(key, value.is_number_integer());
        }
        r.particles.push_back(std::move(p));
    }
}

void parseSheets(const Json& list, Recipe& r) {
    for (const Json& e : list) {
        SheetSpec s;
        s.name = text(e, "name", "a sheet", {}, true);
        const std::string where = "sheet \"" + s.name + "\"";
        onlyKeys(e, {"name", "texture", "frames", "range", "frameSize", "color"}, where);
        checkName(s.name, where);
        s.textureFile = text(e, "texture", where, {}, true);
        checkName(s.textureFile, where);
        s.framePattern = text(e, "frames", where, {}, true);
        auto [first, last] = rangeOf(e, s.framePattern, where);
        // rangeOf lets a pattern with neither %d nor "range" through as a single entry; that is
        // fine for a picture but not for a sheet.
        if (s.framePattern.find("%d") == std::string::npos) fail(where, "\"frames\" needs a %d");
        s.first = first;
        s.last = last;
        auto [fw, fh] = pairOf(need(e, "frameSize", where), where, "frameSize");
        if (fw < 4 || fh < 4 || fw > 512 || fh > 512) fail(where, "\"frameSize\" must be 4..512");
        s.frameWidth = fw;
        s.frameHeight = fh;
        if (e.contains("color")) s.color = colour(e.at("color"), where);
        r.ranges.push_back({s.framePattern, first, last});
        r.sheets.push_back(s);
    }
}

bool writeFile(const std::filesystem::path& path, const void* data, std::size_t size,
               std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        error = "cannot make folder " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    // Written beside the target and renamed over it, so a reader never sees half a file.
    std::filesystem::path tmp = path;
    // Added to the full name, so the temporary file lies in the target's own folder; a rename
    // cannot move a file to another file system.
    tmp += ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), std::streamsize(size));
        // Closing before the test brings out an error in the last flush. A failed open or write is
        // still recorded in the stream, so one test covers all three.
        out.close();
        if (!out) {
            error = "cannot write " + tmp.string();
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        // The message is built before the clean-up because remove overwrites ec.
        error = "cannot replace " + path.string() + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                std::string& error) {
    return writeFile(path, bytes.data(), bytes.size(), error);
}

// Note 69 is 440 Hz and twelve steps double the frequency: 81 gives 880 Hz and 57 gives 220 Hz.
double midiHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Full scale is 32000, a little under the 16-bit limit of 32767. Louder input is cut flat instead
// of wrapping round to the opposite sign.
std::int16_t clip(double v) {
    return std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32000.0));
}

}  // namespace

bool isSafePackName(std::string_view name, std::string& why) {
    if (name.empty()) {
        why = "the name is empty";
        return false;
    }
    // Judged on the text alone, so the answer is the same on every platform: a backslash or a
    // drive prefix such as "C:" is refused even where a file name could hold it.
    if (name.front() == '/' || name.find('\\') != std::string_view::npos ||
        (name.size() > 1 && name[1] == ':')) {
        why = "the name must be a relative path with '/' between folders";
        return false;
    }
    if (name.find('\0') != std::string_view::npos) {
        why = "the name holds a NUL character";
        return false;
    }
    std::size_t start = 0;
    // The bound includes the end of the name so that a trailing slash is caught: for "a/" the
    // second round starts at 2, the size, and finds an empty part.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == ".." || part == "." || part.empty()) {
            why = "the name must not hold empty, \".\" or \"..\" parts";
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Only the first "%d" is replaced and any other percent sign stays as it is, which a printf call
// would not allow. Text without "%d" comes back unchanged.
std::string formatName(std::string_view pattern, int number) {
    std::string out(pattern);
    const std::size_t at = out.find("%d");
    if (at != std::string::npos) out.replace(at, 2, std::to_string(number));
    return out;
}

std::optional<Recipe> parseRecipe(std::string_view jsonText, std::string& error) {
    // The last argument makes a syntax error come back as a discarded value instead of an
    // exception; this call stands outside the try.
    const Json doc = Json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "the recipe is not a JSON object";
        return std::nullopt;
    }
    try {
        onlyKeys(doc, {"pictures", "sounds", "music", "particles", "sheets"}, "the recipe");
        Recipe r;
        auto section = [&](const char* key, auto parse) {
            // Each section is optional, so {} is accepted and gives an empty recipe.
            if (!doc.contains(key)) return;
            if (!doc.at(key).is_array()) fail(key, "must be a list");
            parse(doc.at(key), r);
        };
        section("pictures", parsePictures);
        section("sounds", parseSounds);
        section("music", parseMusic);
        section("particles", parseParticles);
        section("sheets", parseSheets);
        std::set<std::string, std::less<>> names;
        // Works on names with their numbers filled in, so "bg/%d.png" with 1..3 clashes with a
        // separate "bg/2.png". Each name is a file under the same folder, where the second would
        // replace the first.
        auto unique = [&](const std::string& n) {
            if (!names.insert(n).second) fail("\"" + n + "\"", "named twice in the recipe");
        };
        for (const auto& p : r.pictures) unique(p.name);
        for (const auto& s : r.sounds) unique(s.name);
        for (const auto& m : r.music) unique(m.name);
        for (const auto& p : r.particles) unique(p.name);
        for (const auto& s : r.sheets) {
            unique(s.name);
            unique(s.textureFile);
        }
        for (const auto& p : r.particles) {
            // Has to wait until all names are collected, sheet textures among them, so a
            // definition may use a sheet's picture. With an embedded picture the file name is free
            // and is not looked up.
            if (!p.embedded && !names.count(p.textureFile)) {
                fail("particles \"" + p.name + "\"",
                     "its picture \"" + p.textureFile + "\" is not in the recipe");
            }
        }
        return r;
    } catch (const RecipeError& e) {
        error = e.text;
    } catch (const Json::exception& e) {
        error = std::string("malformed recipe value: ") + e.what();
    }
    return std::nullopt;
}

std::vector<std::int16_t> synthesize(const SoundSpec& s) {
    const std::size_t n = std::size_t(std::lround(s.duration * kSampleRate));
    // A looping sound is made a little longer and its extra tail faded into its start, so the
    // sample after its last one is its first one.
    const std::size_t fade = s.loop ? std::min<std::size_t>(n / 4, kSampleRate / 50) : 0;
    // A loop of one second has n = 22050 and fade = 441, the smaller of 5512 and 441. So 22491
    // samples are made, and the last 441 are dropped once they are blended in.
    std::vector<std::int16_t> out(n + fade);
    // A fixed start mixed with the pitch: the same recipe gives the same noise on every run, while
    // another pitch usually gives different noise.
    std::uint32_t noise = 0x12345678u ^ std::uint32_t(s.freq * 1000);
    double phase = 0;
    double low = 0;
    for (std::size_t i = 0; i < n + fade; ++i) {
        const double t = double(i) / kSampleRate;
        const double u = double(i) / double(n);
        double f = s.freq + (s.to - s.freq) * u;
        if (s.wave == "laugh") f = s.freq * (1 + 0.25 * std::sin(2 * std::numbers::pi * 9 * t));
        // Phase is added up step by step, not computed as f * t, so a changing frequency bends the
        // wave without jumps. Only the fraction is kept, which the square and triangle formulas
        // need.
        phase += f / kSampleRate;
        phase -= std::floor(phase);
        double v = 0;
        noise = noise * 1103515245u + 12345u;
        const double white = double((noise >> 9) & 0xFFFF) / 32768.0 - 1.0;
        if (s.wave == "sine" || s.wave == "chirp" || s.wave == "pop") {
            v = std::sin(2 * std::numbers::pi * phase);
        } else if (s.wave == "square") {
            v = phase < 0.5 ? 0.6 : -0.6;
        } else if (s.wave == "triangle") {
            v = 4 * std::abs(phase - 0.5) - 1;
        } else if (s.wave == "laugh") {
            // A square wave with two wobbles: the pitch set above swings a quarter either way 9
            // times a second, and the level here moves between 0.1 and 0.5 at 6 Hz. The "to"
            // frequency has no effect on it.
            v = (phase < 0.5 ? 0.5 : -0.5) * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 6 * t));
        } else {
            // Noise through a one-pole low pass whose corner follows freq.
            const double k = std::min(1.0, f / kSampleRate * 2 * std::numbers::pi);
            // At about 3509 Hz and above k is 1 and low simply equals white. The gain in the next
            // line can take v past 1, where clip cuts it.
            low += k * (white - low);
            v = low * 2.5;
        }
        double env = 1;
        // Loops get no envelope, not even "pop", because a fade to silence would be heard at each
        // repeat.
        if (!s.loop) {
            const double attack = std::min(0.01, s.duration / 4);
            env = std::min(1.0, t / attack);
            if (s.wave == "pop") {
                env *= std::exp(-8 * u);
            } else {
                // The release takes the last 50 ms, or the last third of a short sound: it begins
                // at 0.15 s of 0.2 s, and at 0.04 s of 0.06 s.
                env *= std::min(1.0, (s.duration - t) / std::min(0.05, s.duration / 3));
            }
        }
        out[i] = clip(v * env * s.volume);
    }
    for (std::size_t i = 0; i < fade; ++i) {
        const double w = double(i) / double(fade);
        // At i = 0 the result is out[n] alone, the sample made to follow out[n - 1], so the wrap
        // is smooth; the head then takes over. The weights add up to 1, so the mix stays within
        // clip's range.
        out[i] = std::int16_t(std::lround(out[i] * w + out[n + i] * (1 - w)));
    }
    out.resize(n);
    return out;
}

std::vector<std::int16_t> synthesize(const MusicSpec& m) {
    const std::size_t perNote = std::size_t(std::lround(m.beat * kSampleRate));
    std::vector<std::int16_t> out(perNote * m.melody.size());
    for (std::size_t k = 0; k < m.melody.size(); ++k) {
        const int note = m.melody[k];
        // A bass note lasts four melody notes and the list starts over when it runs out: with two
        // notes, melody indexes 0 to 3 take the first, 4 to 7 the second and 8 to 11 the first
        // again.
        const int bass = m.bass.empty() ? 0 : m.bass[(k / 4) % m.bass.size()];
        for (std::size_t i = 0; i < perNote; ++i) {
            const double t = double(i) / kSampleRate;
            const double u = double(i) / double(perNote);
            // Every note starts and ends at silence, so the end of the tune meets its start.
            const double env = std::min({1.0, t / 0.01, (1 - u) * perNote / (0.02 * kSampleRate)});
            double v = 0;
            if (note > 0) {
                const double ph = midiHz(note) * t;
                // The triangle dies away within the note, to about 54% after a quarter of a
                // second, while the bass below holds its level. Time restarts with each note, so
                // the decay does too.
                v += 0.6 * (4 * std::abs(ph - std::floor(ph) - 0.5) - 1) * std::exp(-2.5 * t);
            }
            if (bass > 0) v += 0.35 * std::sin(2 * std::numbers::pi * midiHz(bass) * t);
            out[k * perNote + i] = clip(v * env * m.volume);
        }
    }
    return out;
}

// Stops at the first failure and leaves files written before it in place.
bool writePack(const Recipe& r, const std::filesystem::path& outDir, std::string& error) {
    for (const PictureSpec& p : r.pictures) {
        std::vector<std::uint8_t> png = pngBytes(renderPicture(p), error);
        if (png.empty()) {
            error = p.name + ": " + error;
            return false;
        }
        if (!writeBytes(outDir / p.name, png, error)) return false;
    }
    for (const SoundSpec& s : r.sounds) {
        if (!writeBytes(outDir / s.name, wavFile(synthesize(s), kSampleRate), error)) return false;
    }
    for (const MusicSpec& m : r.music) {
        if (!writeBytes(outDir / m.name, wavFile(synthesize(m), kSampleRate), error)) return false;
    }
    for (const ParticleSpec& p : r.particles) {
        PlistDict dict;
        for (std::size_t i = 0; i < p.numbers.size(); ++i) {
            PlistValue v;
            if (p.isInteger[i].second) {
                v.kind = PlistValue::Kind::Integer;
                v.integer = std::llround(p.numbers[i].second);
            } else {
                v.real = p.numbers[i].second;
            }
            dict.emplace_back(p.numbers[i].first, v);
        }
        PlistValue file{PlistValue::Kind::String};
        // Written even when empty, as it is for an embedded picture without a "file".
        file.text = p.textureFile;
        dict.emplace_back("textureFileName", file);
        if (p.embedded) {
            std::vector<std::uint8_t> png = pngBytes(renderPicture(*p.embedded), error);
            // Both steps report failure by an empty result, so one test serves them. Base64
            // follows because the XML text cannot hold raw bytes.
            std::vector<std::uint8_t> packed = png.empty() ? png : gzip(png);
            if (packed.empty()) {
                error = p.name + ": cannot pack its picture " + error;
                return false;
            }
            PlistValue data{PlistValue::Kind::String};
            data.text = base64(packed);
            dict.emplace_back("textureImageData", data);
        }
        const std::string doc = plistDocument(dict);
        if (!writeFile(outDir / p.name, doc.data(), doc.size(), error)) return false;
    }
    for (const SheetSpec& s : r.sheets) {
        const int count = s.last - s.first + 1;
        const int cols = std::min(count, 4);
        // Rounds up to whole rows: six frames give (6 + 3) / 4 = 2 rows of 4, with two cells left
        // blank. The parser ensures at least one frame, so cols is never 0.
        const int rows = (count + cols - 1) / cols;
        Canvas sheet(cols * s.frameWidth, rows * s.frameHeight);
        std::vector<SheetFrame> frames;
        for (int i = 0; i < count; ++i) {
            // A dust cloud that grows and fades over the frames.
            const float t = count > 1 ? float(i) / float(count - 1) : 0;
            PictureSpec f;
            f.name = formatName(s.framePattern, s.first + i);
            f.width = s.frameWidth;
            f.height = s.frameHeight;
            f.shape = "dust";
            f.color = s.color;
            // Opacity falls to a quarter by the last frame: 255 ends at 64. Meanwhile the scale
            // grows from 0.35 to 1.
            f.color.a = std::uint8_t(std::lround(s.color.a * (1 - 0.75f * t)));
            const float scale = 0.35f + 0.65f * t;
            const Canvas cloud = [&] {
                PictureSpec small = f;
                // The parser refuses frames under 4 pixels, so this minimum never makes the cloud
                // larger than its cell and the centring offsets below stay at 0 or more.
                small.width = std::max(4, int(std::lround(s.frameWidth * scale)));
                small.height = std::max(4, int(std::lround(s.frameHeight * scale)));
                return renderPicture(small);
            }();
            const int fx = (i % cols) * s.frameWidth, fy = (i / cols) * s.frameHeight;
            const int ox = fx + (s.frameWidth - cloud.width()) / 2;
            const int oy = fy + (s.frameHeight - cloud.height()) / 2;
            for (int y = 0; y < cloud.height(); ++y) {
                for (int x = 0; x < cloud.width(); ++x) {
                    const Rgba px = cloud.pixel(x, y);
                    // The row is mirrored for rect: a cloud row at sheet row 0 is drawn at height
                    // - 1. The frame list keeps fx and fy counted from the top-left corner, as
                    // SheetFrame requires.
                    sheet.rect(float(ox + x), float(sheet.height() - 1 - (oy + y)), 1, 1, px);
                }
            }
            // Records the whole cell, not the smaller cloud, so all frames have one size and the
            // cloud grows about a fixed centre.
            frames.push_back({f.name, fx, fy, s.frameWidth, s.frameHeight});
        }
        std::vector<std::uint8_t> png = pngBytes(sheet, error);
        if (png.empty()) {
            error = s.textureFile + ": " + error;
            return false;
        }
        // The picture goes out before the document that names it, so a failure here leaves no new
        // document pointing to a picture that was not written.
        if (!writeBytes(outDir / s.textureFile, png, error)) return false;
        const std::string doc = sheetDocument(frames, s.textureFile, sheet.width(), sheet.height());
        if (!writeFile(outDir / s.name, doc.data(), doc.size(), error)) return false;
    }
    return true;
}

}  // namespace dalewick::tools
