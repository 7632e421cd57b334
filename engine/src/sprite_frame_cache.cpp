/*
 * Reads sprite sheets, property lists that name rectangles within one shared picture, into frames
 * looked up by name. readSheet parses the list, settles its format and picture, and has a
 * FrameReader turn each entry into a SpriteFrame, with BraceReader taking apart the coordinate
 * strings. A bad entry is logged and skipped while the others load, but the sheet then counts as
 * unread. While a sheet is listed as unread, standInFrame offers a placeholder for names that
 * frame() does not know, so callers ask frame() first.
 */
#include <cmath>
#include <optional>
#include <string>

#include "asset_path.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "plist.h"

namespace engine {

namespace {

constexpr std::string_view kTag = "sprite frames";

// Reads the "{a,b}" and "{{a,b},{c,d}}" strings of the sheets, blanks allowed anywhere.
class BraceReader {
  public:
    explicit BraceReader(std::string_view text) : text_(text) {}

    bool expect(char c) {
        skipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    // Takes the text up to the next comma or closing brace and leaves that mark for expect to
    // check. Not-a-number, infinite and anything beyond 1e9 either way are refused.
    std::optional<float> number() {
        skipBlanks();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}') ++pos_;
        const std::optional<double> d = plist::parseNumber(text_.substr(start, pos_ - start));
        if (!d || !std::isfinite(*d) || std::fabs(*d) > 1e9) return std::nullopt;
        return float(*d);
    }

    // Sets a and b only once the whole pair has been read, so a fault leaves both as they were.
    bool pair(float& a, float& b) {
        if (!expect('{')) return false;
        std::optional<float> x = number();
        if (!x || !expect(',')) return false;
        std::optional<float> y = number();
        if (!y || !expect('}')) return false;
        a = *x;
        b = *y;
        return true;
    }

    // Lets the parsers refuse text that goes on after a well-formed value, such as "{1,2}x".
    bool atEnd() {
        skipBlanks();
        return pos_ == text_.size();
    }

  private:
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

std::optional<Vec2> parsePoint(std::string_view s) {
    BraceReader r(s);
    Vec2 p;
    if (!r.pair(p.x, p.y) || !r.atEnd()) return std::nullopt;
    return p;
}

// "{{2,4},{30,20}}" gives x 2, y 4, width 30 and height 20. A negative position is accepted, a
// negative size is not.
std::optional<Rect> parseRect(std::string_view s) {
    BraceReader r(s);
    Rect rect;
    if (!r.expect('{') || !r.pair(rect.x, rect.y) || !r.expect(',') ||
        !r.pair(rect.width, rect.height) || !r.expect('}') || !r.atEnd()) {
        return std::nullopt;
    }
    if (rect.width < 0 || rect.height < 0) return std::nullopt;
    return rect;
}

// One frame's entry; the error names the key at fault.
struct FrameReader {
    const plist::Dict& dict;
    // Holds the first fault only; later ones do not overwrite it. Each reader below that returns
    // nullopt leaves this non-empty, and read() relies on that when it tests error once and then
    // dereferences all the values.
    std::string error;

    const plist::Value* need(std::string_view key) {
        const plist::Value* v = dict.find(key);
        if (!v && error.empty()) error = "has no \"" + std::string(key) + "\"";
        return v;
    }

    std::optional<float> num(std::string_view key, bool required) {
        const plist::Value* v = required ? need(key) : dict.find(key);
        // An absent optional number reads as 0 and is no fault, but one that is present and
        // malformed is.
        if (!v) return required ? std::nullopt : std::optional<float>(0.0f);
        const std::optional<double> d = v->number();
        if (!d || !std::isfinite(*d) || std::fabs(*d) > 1e9) {
            if (error.empty()) error = "\"" + std::string(key) + "\" is not a number";
            return std::nullopt;
        }
        return float(*d);
    }

    std::optional<Rect> rect(std::string_view key) {
        const plist::Value* v = need(key);
        if (!v) return std::nullopt;
        // Null when the value is not a string; the message then leaves out the quoted text.
        const std::string* s = v->string();
        std::optional<Rect> r = s ? parseRect(*s) : std::nullopt;
        if (!r && error.empty()) {
            error = "\"" + std::string(key) + "\" is not a rectangle {{x,y},{w,h}}" +
                    (s ? ": \"" + *s + "\"" : std::string());
        }
        return r;
    }

    // A "{a,b}" string; a missing optional one reads as {0,0}.
    std::optional<Vec2> point(std::string_view key, bool required) {
        const plist::Value* v = required ? need(key) : dict.find(key);
        if (!v) return required ? std::nullopt : std::optional<Vec2>(Vec2{});
        const std::string* s = v->string();
        std::optional<Vec2> p = s ? parsePoint(*s) : std::nullopt;
        if (!p && error.empty()) {
            error = "\"" + std::string(key) + "\" is not a pair {a,b}" +
                    (s ? ": \"" + *s + "\"" : std::string());
        }
        return p;
    }

    std::optional<bool> flag(std::string_view key) {
        const plist::Value* v = dict.find(key);
        // An absent flag means false.
        if (!v) return false;
        std::optional<bool> b = v->boolean();
        if (!b && error.empty()) error = "\"" + std::string(key) + "\" is not true or false";
        return b;
    }

    // Fills frame from the keys of the sheet's format; false with error set on a fault.
    bool read(int format, SpriteFrame& frame) {
        // Format 0 spells a frame out as separate numbers; the later ones use brace strings.
        if (format == 0) {
            const auto x = num("x", true), y = num("y", true);
            const auto w = num("width", true), h = num("height", true);
            const auto ox = num("offsetX", false), oy = num("offsetY", false);
            const auto ow = num("originalWidth", false), oh = num("originalHeight", false);
            if (!error.empty()) return false;
            if (*w < 0 || *h < 0) {
                error = "has a negative width or height";
                return false;
            }
            frame.rect = {*x, *y, *w, *h};
            frame.offset = {*ox, *oy};
            // Old tools wrote negative original sizes; an absent one means untrimmed.
            frame.originalSize = {std::fabs(*ow), std::fabs(*oh)};
            // Absent sizes were read as 0, so two zeros stand for "not given" and the packed size
            // is used.
            if (frame.originalSize.width == 0 && frame.originalSize.height == 0) {
                frame.originalSize = {*w, *h};
            }
            frame.rotated = false;
            return true;
        }
        // Formats 1 and 2 share their key names and format 3 has its own. Rotation is looked for
        // from format 2 on; in format 1 a frame is taken as upright.
        const bool v3 = format == 3;
        const auto r = rect(v3 ? "textureRect" : "frame");
        const auto offset = point(v3 ? "spriteOffset" : "offset", false);
        const auto source = point(v3 ? "spriteSourceSize" : "sourceSize", false);
        const auto rotated = format >= 2 ? flag(v3 ? "textureRotated" : "rotated") : false;
        if (!error.empty()) return false;
        frame.rect = *r;
        frame.offset = *offset;
        frame.rotated = *rotated;
        frame.originalSize = {std::fabs(source->x), std::fabs(source->y)};
        // The dictionary is asked again because point() gives {0,0} for a missing key, which a
        // sheet could also have written. Only a missing one falls back to the packed size.
        if (!dict.find(v3 ? "spriteSourceSize" : "sourceSize")) {
            frame.originalSize = r->size();
        }
        return true;
    }
};

}  // namespace

// Keeps the list of unread sheets in step with the last attempt: a sheet that failed and now reads
// whole is struck off, and one that fails again stays listed once.
bool SpriteFrameCache::addSpriteFramesWithFile(std::string_view plistFile) {
    const bool read = readSheet(plistFile);
    if (read) {
        if (auto it = unreadSheets_.find(plistFile); it != unreadSheets_.end())
            unreadSheets_.erase(it);
    } else {
        unreadSheets_.emplace(std::string(plistFile), true);
    }
    return read;
}

// Returns true only if the whole sheet was good. On false some frames may still have been added; a
// second attempt keeps those and tries the rest.
bool SpriteFrameCache::readSheet(std::string_view plistFile) {
    const std::string sheet = "sprite sheet \"" + std::string(plistFile) + "\"";
    const std::optional<std::vector<std::uint8_t>> bytes = director().assets().read(plistFile);
    if (!bytes) return false;  // logged by the asset source
    const plist::ParseResult parsed = plist::parse(*bytes);
    if (!parsed.root) {
        log(kTag, sheet + ": " + parsed.error);
        return false;
    }
    // A root that is not a dictionary, a missing "frames" and a "frames" of another type all end
    // as the same null. Past the check below root is not null either, since frames was found
    // through it.
    const plist::Dict* root = parsed.root->dict();
    const plist::Value* framesValue = root ? root->find("frames") : nullptr;
    const plist::Dict* frames = framesValue ? framesValue->dict() : nullptr;
    if (!frames) {
        log(kTag, sheet + ": no \"frames\" dictionary");
        return false;
    }

    // A sheet without metadata or without a format entry is read as format 0.
    int format = 0;
    std::string textureName;
    const plist::Value* metaValue = root->find("metadata");
    if (const plist::Dict* meta = metaValue ? metaValue->dict() : nullptr) {
        if (const plist::Value* f = meta->find("format")) {
            const std::optional<double> n = f->number();
            // Only whole numbers pass: 2.5 differs from its floor, and a not-a-number differs from
            // itself. The whole sheet is refused, as the format decides which keys its frames
            // have.
            if (!n || *n < 0 || *n > 3 || *n != std::floor(*n)) {
                log(kTag, sheet + ": unknown format (0 to 3 are read)");
                return false;
            }
            format = int(*n);
        }
        // The first of the two keys that holds a non-empty string wins.
        for (const char* key : {"textureFileName", "realTextureFileName"}) {
            const plist::Value* t = meta->find(key);
            if (t && t->string() && !t->string()->empty()) {
                textureName = *t->string();
                break;
            }
        }
    }
    std::string texturePath;
    if (textureName.empty()) {
        // Without a name the picture shares the sheet's name: "a/sheet.plist" -> "a/sheet.png".
        const std::string_view base(plistFile);
        const std::size_t dot = base.rfind('.');
        const std::size_t slash = base.rfind('/');
        // A dot counts only after the last slash: "a.b/sheet" has no extension and gives
        // "a.b/sheet.png", not "a.png".
        const bool hasExtension =
            dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
        texturePath = std::string(hasExtension ? base.substr(0, dot) : base) + ".png";
    } else {
        texturePath = siblingAssetName(plistFile, textureName);
    }
    Texture* texture = director().textureCache().textureForFile(texturePath);

    bool allGood = true;
    for (std::size_t i = 0; i < frames->keys.size(); ++i) {
        const std::string& name = frames->keys[i];
        // keys and values run in parallel, so one index serves both.
        const plist::Dict* entry = frames->values[i].dict();
        if (!entry) {
            log(kTag, sheet + ": frame \"" + name + "\" is not a dictionary");
            allGood = false;
            continue;
        }
        // A frame already loaded stays, so sprites showing it keep a valid frame.
        if (frames_.contains(name)) continue;
        FrameReader reader{*entry, {}};
        SpriteFrame frame;
        if (!reader.read(format, frame)) {
            log(kTag, sheet + ": frame \"" + name + "\" " + reader.error);
            allGood = false;
            continue;
        }
        frame.name = name;
        frame.texture = texture;
        frames_.emplace(name, frame);
        // Each alias becomes a full copy of the frame under its own name, with the same texture
        // and rectangle. A name already taken keeps its frame.
        if (format == 3) {
            const plist::Value* aliases = entry->find("aliases");
            if (const plist::Array* list = aliases ? aliases->array() : nullptr) {
                for (const plist::Value& alias : *list) {
                    if (const std::string* a = alias.string(); a && !frames_.contains(*a)) {
                        SpriteFrame copy = frame;
                        copy.name = *a;
                        frames_.emplace(*a, std::move(copy));
                    }
                }
            }
        }
    }
    return allGood;
}

const SpriteFrame* SpriteFrameCache::frame(std::string_view name) const {
    const auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : &it->second;
}

const SpriteFrame* SpriteFrameCache::standInFrame(std::string_view name) {
    // With no sheet unread, an unknown name is a plain miss, and the null lets the caller report
    // it.
    if (unreadSheets_.empty()) return nullptr;
    // Asking again for a name gives the same frame and makes no second texture.
    if (auto it = standInFrames_.find(name); it != standInFrames_.end()) return &it->second;
    // standIns_ owns the textures through unique_ptr, so the raw pointers in the frames hold as
    // the vector grows.
    standIns_.push_back(std::make_unique<Texture>(std::string(name), std::vector<std::uint8_t>{},
                                                  int(kStandInSize.width), int(kStandInSize.height),
                                                  true));
    SpriteFrame frame;
    frame.name = std::string(name);
    frame.texture = standIns_.back().get();
    frame.rect = {0, 0, kStandInSize.width, kStandInSize.height};
    frame.originalSize = kStandInSize;
    // Kept apart from frames_: if the sheet is read later, its real frame is not blocked by this
    // one.
    return &standInFrames_.emplace(std::string(name), std::move(frame)).first->second;
}

}  // namespace engine
