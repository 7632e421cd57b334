// A small XML reader for builds without pugixml (the browser's): only what property lists use,
// element names and text, read the way pugixml's default mode reads them, so that a document
// reads the same in every build. Attributes are checked for form and dropped.
//
// The document is read with its last byte set aside, as pugixml does: a markup end ('>')
// that falls on the very last byte is taken for the one it stands in for. A zero byte before
// the end stands in for nothing: it ends the reading there.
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

struct Malformed {
    std::size_t at;
    const char* why;
};

class SmallReader {
  public:
    explicit SmallReader(std::span<const std::uint8_t> bytes) {
        b_.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        end_ = b_.back();
        last_ = b_.size() - 1;
        b_.back() = '\0';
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
            } else {
                // Text outside every element is passed over.
                while (b_[s] != 0 && b_[s] != '<') ++s;
            }
            if (b_[s] == 0) break;
            s = tag(s + 1);
        }
        if (!open_.empty()) throw Malformed{s, "an element is not closed"};
        // A '<' set aside at the end is markup cut short, but only when the reading got there.
        if (end_ == '<' && s == last_) throw Malformed{last_, "a '<' ends the file"};
    }

    std::optional<Element> root;

  private:
    struct Open {
        Element* element;  // null when not kept
        std::size_t name;
        std::size_t nameSize;
    };

    // The byte at i is the end of the markup: e, or the set-aside last byte when it is e.
    bool endsWith(std::size_t i, char e) const { return b_[i] == e || (i == last_ && end_ == e); }

    Element* top() const { return open_.empty() ? nullptr : open_.back().element; }

    // After '<': an element's start or end, a comment, CDATA, DOCTYPE or processing
    // instruction. Returns where reading goes on.
    std::size_t tag(std::size_t s) {
        const char c = b_[s];
        if (isNameStart(c)) return startTag(s);
        if (c == '/') return endTag(s + 1);
        if (c == '?') return instruction(s + 1);
        if (c == '!') return exclamation(s + 1);
        throw Malformed{s, "unrecognised markup after '<'"};
    }

    std::size_t startTag(std::size_t s) {
        const std::size_t name = s;
        while (isNameChar(b_[s])) ++s;
        push(name, s - name);
        const char ch = b_[s++];
        if (ch == '>') return s;
        if (ch == '/') {
            if (!endsWith(s, '>')) throw Malformed{s, "'/' not followed by '>' in a tag"};
            open_.pop_back();
            return b_[s] == '>' ? s + 1 : s;
        }
        if (ch == 0) {
            if (!endsWith(s - 1, '>')) throw Malformed{s - 1, "the file ends inside a tag"};
            return s - 1;
        }
        if (!isSpace(ch)) throw Malformed{s - 1, "a bad character in a tag"};
        for (;;) {
            while (isSpace(b_[s])) ++s;
            if (isNameStart(b_[s])) {
                s = attribute(s);
            } else if (b_[s] == '/') {
                ++s;
                if (endsWith(s, '>')) {
                    open_.pop_back();
                    return b_[s] == '>' ? s + 1 : s;
                }
                throw Malformed{s, "'/' not followed by '>' in a tag"};
            } else if (b_[s] == '>') {
                return s + 1;
            } else if (endsWith(s, '>')) {
                return s;
            } else {
                throw Malformed{s, "a bad character in a tag"};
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
        if (ch != '=') throw Malformed{s, "an attribute without a value"};
        while (isSpace(b_[s])) ++s;
        const char quote = b_[s];
        if (quote != '"' && quote != '\'') throw Malformed{s, "an attribute value not in quotes"};
        const std::size_t value = ++s;
        while (b_[s] != 0 && b_[s] != quote) ++s;
        if (b_[s] == 0) throw Malformed{value, "an attribute value not closed"};
        ++s;
        if (isNameStart(b_[s])) throw Malformed{s, "attributes not parted by a blank"};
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
        if (open_.empty()) throw Malformed{mark, "an end tag with no element open"};
        const std::string_view name(b_.data() + open_.back().name, open_.back().nameSize);
        std::size_t i = 0;
        while (isNameChar(b_[s])) {
            if (i >= name.size() || b_[s] != name[i])
                throw Malformed{mark, "the end tag does not match"};
            ++s;
            ++i;
        }
        if (i < name.size()) throw Malformed{mark, "the end tag does not match"};
        open_.pop_back();
        while (isSpace(b_[s])) ++s;
        if (b_[s] == 0) {
            if (!endsWith(s, '>')) throw Malformed{s, "the file ends inside an end tag"};
            return s;
        }
        if (b_[s] != '>') throw Malformed{s, "a bad character in an end tag"};
        return s + 1;
    }

    // <?target ... ?>, the XML declaration among them: passed over.
    std::size_t instruction(std::size_t s) {
        if (!isNameStart(b_[s])) throw Malformed{s, "a processing instruction without a name"};
        while (isNameChar(b_[s])) ++s;
        while (b_[s] != 0 && !(b_[s] == '?' && endsWith(s + 1, '>'))) ++s;
        if (b_[s] == 0) throw Malformed{s, "a processing instruction not closed"};
        return s + (b_[s + 1] == '>' ? 2 : 1);
    }

    std::size_t exclamation(std::size_t s) {
        if (b_[s] == '-') {
            if (b_[s + 1] != '-') throw Malformed{s, "a bad comment"};
            s += 2;
            while (b_[s] != 0 && !(b_[s] == '-' && b_[s + 1] == '-' && endsWith(s + 2, '>'))) ++s;
            if (b_[s] == 0) throw Malformed{s, "a comment not closed"};
            return s + (b_[s + 2] == '>' ? 3 : 2);
        }
        if (b_[s] == '[') {
            if (b_.compare(s + 1, 6, "CDATA[") != 0) throw Malformed{s, "a bad CDATA section"};
            return cdata(s + 7);
        }
        if (b_.compare(s, 6, "DOCTYP") == 0 && endsWith(s + 6, 'E')) {
            if (!open_.empty()) throw Malformed{s, "a DOCTYPE inside an element"};
            s = doctype(s - 2);
            return b_[s] != 0 ? s + 1 : s;
        }
        throw Malformed{s, "unrecognised markup after '<!'"};
    }

    std::size_t cdata(std::size_t s) {
        std::string run;
        for (;;) {
            const char c = b_[s];
            if (c == '\r') {
                run += '\n';
                if (b_[++s] == '\n') ++s;
            } else if (c == ']' && b_[s + 1] == ']' && endsWith(s + 2, '>')) {
                break;
            } else if (c == 0) {
                throw Malformed{s, "a CDATA section not closed"};
            } else {
                run += c;
                ++s;
            }
        }
        addText(run);
        ++s;
        return s + (b_[s + 1] == '>' ? 2 : 1);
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
        if (depth != 0 || !endsWith(s, '>')) throw Malformed{s, "a DOCTYPE not closed"};
        return s;
    }

    std::size_t doctypePart(std::size_t s) {
        const auto scanTo = [this](std::size_t at, std::string_view stop) {
            while (b_[at] != 0 && b_.compare(at, stop.size(), stop) != 0) ++at;
            if (b_[at] == 0) throw Malformed{at, "a DOCTYPE not closed"};
            return at + stop.size();
        };
        if (b_[s] == '"' || b_[s] == '\'') return scanTo(s + 1, std::string_view(&b_[s], 1));
        if (b_.compare(s, 2, "<?") == 0) return scanTo(s + 2, "?>");
        if (b_.compare(s, 4, "<!--") == 0) return scanTo(s + 4, "-->");
        throw Malformed{s, "a bad DOCTYPE"};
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
        throw Malformed{s, "a DOCTYPE not closed"};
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
    char end_ = 0;
    std::size_t last_ = 0;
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
        result.error =
            "malformed XML at line " + std::to_string(lineAt(bytes, m.at)) + ": " + m.why;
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
