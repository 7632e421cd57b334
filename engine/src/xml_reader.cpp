// A small XML reader for builds without pugixml (the browser's): only what property lists use,
// element names and text, read the way pugixml's default mode reads them, so that a document
// reads the same in every build. Attributes are checked for form and dropped.
//
// pugixml reads a copy of the bytes with a zero after them, and a zero byte ends its reading
// wherever it falls; so does this reader.
#include <string_view>

#include "xml.h"

namespace engine::xml {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A code point as UTF-8; values past U+FFFF take four bytes, what does not fit dropped.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(std::uint8_t(0xf0 | (c >> 18)));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

// What went wrong, in pugixml's words, so that a log line reads the same in every build.
constexpr const char* kBadTag = "Could not determine tag type";
constexpr const char* kBadInstruction = "Error parsing document declaration/processing instruction";
constexpr const char* kBadComment = "Error parsing comment";
constexpr const char* kBadCdata = "Error parsing CDATA section";
constexpr const char* kBadDoctype = "Error parsing document type declaration";
constexpr const char* kBadStartTag = "Error parsing start element tag";
constexpr const char* kBadAttribute = "Error parsing element attribute";
constexpr const char* kBadEndTag = "Error parsing end element tag";
constexpr const char* kMismatch = "Start-end tags mismatch";

struct Malformed {
    std::size_t at;
    const char* why;
};

class SmallReader {
  public:
    explicit SmallReader(std::span<const std::uint8_t> bytes) {
        b_.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Room to look a few bytes past any zero without leaving the buffer.
        b_.append(8, '\0');
    }

    // Reads the whole document; throws Malformed.
    void read() {
        std::size_t s = 0;
        if (b_.compare(0, 3, "\xef\xbb\xbf") == 0) s = 3;
        while (b_[s] != 0) {
            if (b_[s] == '<') {
                s = tag(s + 1);
                continue;
            }
            const std::size_t mark = s;
            while (isSpace(b_[s])) ++s;
            if (b_[s] == '<' || b_[s] == 0) continue;
            s = mark;
            if (!open_.empty()) {
                s = text(s);
                // pugixml's reading ends, as at a zero, where a zero follows a text's '<'.
                if (b_[s] == '<' && b_[s + 1] == 0) {
                    ++s;
                    break;
                }
            } else {
                // Text outside every element is passed over.
                while (b_[s] != 0 && b_[s] != '<') ++s;
            }
            if (b_[s] == 0) break;
            s = tag(s + 1);
        }
        if (!open_.empty()) throw Malformed{s, kMismatch};
    }

    std::optional<Element> root;

  private:
    struct Open {
        Element* element;  // null when not kept
        std::size_t name;
        std::size_t nameSize;
    };

    Element* top() const { return open_.empty() ? nullptr : open_.back().element; }

    // After '<': an element's start or end, a comment, CDATA, DOCTYPE or processing
    // instruction. Returns where reading goes on.
    std::size_t tag(std::size_t s) {
        const char c = b_[s];
        if (isNameStart(c)) return startTag(s);
        if (c == '/') return endTag(s + 1);
        if (c == '?') return instruction(s + 1);
        if (c == '!') return exclamation(s + 1);
        throw Malformed{s, kBadTag};
    }

    std::size_t startTag(std::size_t s) {
        const std::size_t name = s;
        while (isNameChar(b_[s])) ++s;
        push(name, s - name);
        const char ch = b_[s++];
        if (ch == '>') return s;
        if (ch == '/') {
            if (b_[s] != '>') throw Malformed{s, kBadStartTag};
            open_.pop_back();
            return s + 1;
        }
        if (!isSpace(ch)) throw Malformed{s - 1, kBadStartTag};
        for (;;) {
            while (isSpace(b_[s])) ++s;
            if (isNameStart(b_[s])) {
                s = attribute(s);
            } else if (b_[s] == '/') {
                ++s;
                if (b_[s] != '>') throw Malformed{s, kBadStartTag};
                open_.pop_back();
                return s + 1;
            } else if (b_[s] == '>') {
                return s + 1;
            } else {
                throw Malformed{s, kBadStartTag};
            }
        }
    }

    std::size_t attribute(std::size_t s) {
        while (isNameChar(b_[s])) ++s;
        char ch = b_[s++];
        if (isSpace(ch)) {
            while (isSpace(b_[s])) ++s;
            ch = b_[s++];
        }
        if (ch != '=') throw Malformed{s, kBadAttribute};
        while (isSpace(b_[s])) ++s;
        const char quote = b_[s];
        if (quote != '"' && quote != '\'') throw Malformed{s, kBadAttribute};
        const std::size_t value = ++s;
        while (b_[s] != 0 && b_[s] != quote) ++s;
        if (b_[s] == 0) throw Malformed{value, kBadAttribute};
        ++s;
        // Attributes are parted by blanks.
        if (isNameStart(b_[s])) throw Malformed{s, kBadAttribute};
        return s;
    }

    void push(std::size_t name, std::size_t size) {
        Element* kept = nullptr;
        const bool first = open_.empty() && !root;
        if (first) {
            root.emplace();
            kept = &*root;
        } else if (Element* parent = top(); parent && open_.size() < std::size_t(kMaxKeptDepth)) {
            kept = &parent->children.emplace_back();
        }
        if (kept) {
            kept->name.assign(b_, name, size);
            kept->offset = name;
        }
        open_.push_back({kept, name, size});
    }

    std::size_t endTag(std::size_t s) {
        const std::size_t mark = s;
        if (open_.empty()) throw Malformed{mark, kMismatch};
        const std::string_view name(b_.data() + open_.back().name, open_.back().nameSize);
        std::size_t i = 0;
        while (isNameChar(b_[s])) {
            if (i >= name.size() || b_[s] != name[i]) throw Malformed{mark, kMismatch};
            ++s;
            ++i;
        }
        if (i < name.size()) throw Malformed{mark, kMismatch};
        open_.pop_back();
        while (isSpace(b_[s])) ++s;
        if (b_[s] != '>') throw Malformed{s, kBadEndTag};
        return s + 1;
    }

    // <?target ... ?>, the XML declaration among them: passed over.
    std::size_t instruction(std::size_t s) {
        if (!isNameStart(b_[s])) throw Malformed{s, kBadInstruction};
        while (isNameChar(b_[s])) ++s;
        while (b_[s] != 0 && !(b_[s] == '?' && b_[s + 1] == '>')) ++s;
        if (b_[s] == 0) throw Malformed{s, kBadInstruction};
        return s + 2;
    }

    std::size_t exclamation(std::size_t s) {
        if (b_[s] == '-') {
            if (b_[s + 1] != '-') throw Malformed{s, kBadComment};
            s += 2;
            while (b_[s] != 0 && b_.compare(s, 3, "-->") != 0) ++s;
            if (b_[s] == 0) throw Malformed{s, kBadComment};
            return s + 3;
        }
        if (b_[s] == '[') {
            if (b_.compare(s + 1, 6, "CDATA[") != 0) throw Malformed{s, kBadCdata};
            return cdata(s + 7);
        }
        if (b_.compare(s, 7, "DOCTYPE") == 0) {
            if (!open_.empty()) throw Malformed{s, kBadDoctype};
            return doctype(s - 2) + 1;
        }
        throw Malformed{s, kBadTag};
    }

    std::size_t cdata(std::size_t s) {
        const std::size_t start = s;
        std::string run;
        for (;;) {
            const char c = b_[s];
            if (c == '\r') {
                run += '\n';
                if (b_[++s] == '\n') ++s;
            } else if (b_.compare(s, 3, "]]>") == 0) {
                break;
            } else if (c == 0) {
                // Placed where its text starts, as pugixml places it.
                throw Malformed{start, kBadCdata};
            } else {
                run += c;
                ++s;
            }
        }
        addText(run);
        return s + 3;
    }

    // From the '<' of "<!DOCTYPE" to its closing '>'.
    std::size_t doctype(std::size_t s) {
        s += 2;
        std::size_t depth = 0;
        while (b_[s] != 0) {
            if (b_[s] == '<' && b_[s + 1] == '!' && b_[s + 2] != '-') {
                if (b_[s + 2] == '[') {
                    s = ignoredSection(s);
                } else {
                    s += 2;
                    ++depth;
                }
            } else if (b_[s] == '<' || b_[s] == '"' || b_[s] == '\'') {
                s = doctypePart(s);
            } else if (b_[s] == '>') {
                if (depth == 0) return s;
                --depth;
                ++s;
            } else {
                ++s;
            }
        }
        throw Malformed{s, kBadDoctype};
    }

    std::size_t doctypePart(std::size_t s) {
        const auto scanTo = [this](std::size_t at, std::string_view stop) {
            while (b_[at] != 0 && b_.compare(at, stop.size(), stop) != 0) ++at;
            if (b_[at] == 0) throw Malformed{at, kBadDoctype};
            return at + stop.size();
        };
        if (b_[s] == '"' || b_[s] == '\'') return scanTo(s + 1, std::string_view(&b_[s], 1));
        if (b_.compare(s, 2, "<?") == 0) return scanTo(s + 2, "?>");
        if (b_.compare(s, 4, "<!--") == 0) return scanTo(s + 4, "-->");
        throw Malformed{s, kBadDoctype};
    }

    std::size_t ignoredSection(std::size_t s) {
        s += 3;
        std::size_t depth = 0;
        while (b_[s] != 0) {
            if (b_.compare(s, 3, "<![") == 0) {
                s += 3;
                ++depth;
            } else if (b_.compare(s, 3, "]]>") == 0) {
                s += 3;
                if (depth == 0) return s;
                --depth;
            } else {
                ++s;
            }
        }
        throw Malformed{s, kBadDoctype};
    }

    // Text up to the next '<' (returned: the byte after it) or the end (returned: the end).
    std::size_t text(std::size_t s) {
        std::string run;
        for (;;) {
            const char c = b_[s];
            if (c == '<' || c == 0) break;
            if (c == '\r') {
                run += '\n';
                if (b_[++s] == '\n') ++s;
            } else if (c == '&') {
                s = entity(s, run);
            } else {
                run += c;
                ++s;
            }
        }
        addText(run);
        return s;
    }

    // At '&': a named or numeric reference, or, when it is not one, the bytes as written up to
    // where it stopped being one.
    std::size_t entity(std::size_t s, std::string& run) {
        std::size_t e = s + 1;
        const auto named = [&](std::string_view rest, char c) {
            for (char r : rest) {
                if (b_[e] != r) return false;
                ++e;
            }
            run += c;
            return true;
        };
        switch (b_[e]) {
            case '#': {
                const bool hex = b_[e + 1] == 'x';
                e += hex ? 2 : 1;
                if (b_[e] == ';') break;
                std::uint32_t code = 0;
                for (;; ++e) {
                    const char c = b_[e];
                    if (c >= '0' && c <= '9') {
                        code = code * (hex ? 16u : 10u) + std::uint32_t(c - '0');
                    } else if (hex && (c | ' ') >= 'a' && (c | ' ') <= 'f') {
                        code = code * 16u + std::uint32_t((c | ' ') - 'a' + 10);
                    } else if (c == ';') {
                        break;
                    } else {
                        run.append(b_, s, e - s);
                        return e;
                    }
                }
                appendUtf8(run, code);
                return e + 1;
            }
            case 'a':
                ++e;
                if (b_[e] == 'm') {
                    ++e;
                    if (named("p;", '&')) return e;
                } else if (b_[e] == 'p') {
                    ++e;
                    if (named("os;", '\'')) return e;
                }
                break;
            case 'g':
                ++e;
                if (named("t;", '>')) return e;
                break;
            case 'l':
                ++e;
                if (named("t;", '<')) return e;
                break;
            case 'q':
                ++e;
                if (named("uot;", '"')) return e;
                break;
            default:
                break;
        }
        run.append(b_, s, e - s);
        return e;
    }

    // A run of text or CDATA for the element open, up to a zero character: text is kept as
    // zero-ended strings elsewhere.
    void addText(const std::string& run) {
        if (Element* e = top()) e->text.append(run, 0, run.find('\0'));
    }

    std::string b_;
    std::vector<Open> open_;
};

}  // namespace

Document readSmall(std::span<const std::uint8_t> bytes) {
    Document result;
    if (bytes.empty()) {
        result.error = "no XML element in the file";
        return result;
    }
    SmallReader reader(bytes);
    try {
        reader.read();
    } catch (const Malformed& m) {
        // A fault found at the zero after the bytes is placed on their last byte, as pugixml
        // places it.
        const std::size_t at = m.at == bytes.size() ? m.at - 1 : m.at;
        result.error = "malformed XML at line " + std::to_string(lineAt(bytes, at)) + ": " + m.why;
        return result;
    }
    if (!reader.root) {
        result.error = "no XML element in the file";
        return result;
    }
    result.root = std::move(reader.root);
    return result;
}

}  // namespace engine::xml
