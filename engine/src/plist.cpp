/*
 * Turns an XML document into a tree of plist values. The XML reader passed to parseWith() builds
 * the elements, and Reader walks them recursively, making one Value per element. The first failure
 * stops the walk and comes back as an error text with its line number. Numbers in <real> elements
 * and in strings share parseNumber(), so both follow the same rules.
 */
#include "plist.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "base64.h"
#include "engine/numbers.h"
#include "xml.h"

namespace engine::plist {

namespace {

// Deeper nesting than any sheet or definition has; it keeps hostile files off the stack.
constexpr int kMaxDepth = 64;

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Keeps the source bytes only to turn an element's offset into a line number for errors; they must
// outlive the reader.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::optional<Value> read(const xml::Element& node, int depth) {
        // The outermost value has depth 0, so 64 levels below it are accepted and the next one
        // fails.
        if (depth > kMaxDepth) return fail(node, "values nested too deeply");
        const std::string_view tag = node.name;
        const std::string_view text = node.text;
        // Strings keep their blanks, unlike dates and numbers, which are trimmed.
        if (tag == "string") return Value{std::string(text)};
        if (tag == "true") return Value{true};
        if (tag == "false") return Value{false};
        if (tag == "date") return Value{Date{std::string(trim(text))}};
        if (tag == "integer") {
            const std::string_view t = trim(text);
            std::int64_t i = 0;
            const char* first = t.data();
            // from_chars does not accept a leading plus sign, so it is stepped over.
            if (!t.empty() && t.front() == '+') ++first;
            const auto [end, ec] = std::from_chars(first, t.data() + t.size(), i);
            // Besides non-digits this catches numbers beyond 64 bits, through ec, and trailing
            // text such as "12abc", where end stops early.
            if (t.empty() || ec != std::errc{} || end != t.data() + t.size()) {
                return fail(node, "<integer> \"" + std::string(t) + "\" is not a whole number");
            }
            return Value{i};
        }
        if (tag == "real") {
            const std::optional<double> d = parseNumber(text);
            if (!d) return fail(node, "<real> \"" + std::string(trim(text)) + "\" is not a number");
            return Value{*d};
        }
        if (tag == "data") {
            std::optional<Data> d = base64Decode(text);
            if (!d) return fail(node, "<data> is not valid base64");
            return Value{std::move(*d)};
        }
        if (tag == "array") {
            Array items;
            for (const xml::Element& child : node.children) {
                std::optional<Value> v = read(child, depth + 1);
                // The failing child has already recorded its error, so this only passes the
                // failure up.
                if (!v) return std::nullopt;
                items.push_back(std::move(*v));
            }
            return Value{std::move(items)};
        }
        if (tag == "dict") return readDict(node, depth);
        return fail(node, "unknown element <" + std::string(tag) + ">");
    }

    const std::string& error() const { return error_; }

    std::nullopt_t fail(const xml::Element& node, const std::string& what) {
        // The first message stays, which is the one nearest the cause.
        if (error_.empty())
            error_ = "line " + std::to_string(xml::lineAt(bytes_, node.offset)) + ": " + what;
        return std::nullopt;
    }

  private:
    std::optional<Value> readDict(const xml::Element& node, int depth) {
        Dict dict;
        // Maps each key to its place in dict, so spotting repeats needs no scan of all earlier
        // keys.
        std::unordered_map<std::string, std::size_t> index;
        const std::vector<xml::Element>& children = node.children;
        // Children come in pairs, a <key> and then its value, hence the step of two.
        for (std::size_t i = 0; i < children.size(); i += 2) {
            const xml::Element& keyNode = children[i];
            if (keyNode.name != "key") {
                return fail(keyNode,
                            "<" + keyNode.name + "> where a <key> was expected in a <dict>");
            }
            std::string key = keyNode.text;
            if (i + 1 == children.size()) return fail(keyNode, "key \"" + key + "\" has no value");
            std::optional<Value> value = read(children[i + 1], depth + 1);
            if (!value) return std::nullopt;
            // For a=1, b=2, a=3 the result is keys a, b with values 3, 2: a repeat keeps its first
            // place. try_emplace copies key, so it can still be moved from below.
            const auto [it, added] = index.try_emplace(key, dict.keys.size());
            if (added) {
                dict.keys.push_back(std::move(key));
                dict.values.push_back(std::move(*value));
            } else {
                dict.values[it->second] = std::move(*value);
            }
        }
        return Value{std::move(dict)};
    }

    std::span<const std::uint8_t> bytes_;
    std::string error_;
};

}  // namespace

// A linear search; the pointer refers into values and goes stale when that vector changes.
const Value* Dict::find(std::string_view key) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) return &values[i];
    }
    return nullptr;
}

bool Dict::operator==(const Dict& other) const {
    // Order counts: the same pairs in another order compare unequal.
    return keys == other.keys && values == other.values;
}

// A lone "+" fails, as nothing is left to parse. parseDecimal also takes "inf" and "nan", so
// callers needing a finite number must check.
std::optional<double> parseNumber(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty()) return std::nullopt;
    const char* first = t.data();
    if (t.front() == '+') ++first;
    return engine::parseDecimal(std::string_view(first, std::size_t(t.data() + t.size() - first)));
}

// A bool is not a number here, and integers beyond 2^53 may be rounded.
std::optional<double> Value::number() const {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return double(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* s = std::get_if<std::string>(&v)) return parseNumber(*s);
    return std::nullopt;
}

std::optional<bool> Value::boolean() const {
    if (const auto* b = std::get_if<bool>(&v)) return *b;
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (*s == "true") return true;
        if (*s == "false") return false;
    }
    // Other strings are tried as numbers, so "0" is false and "1" is true.
    if (std::optional<double> n = number()) return *n != 0.0;
    return std::nullopt;
}

ParseResult parseWith(xml::Reader readXml, std::span<const std::uint8_t> bytes) {
    ParseResult result;
    xml::Document doc = readXml(bytes);
    if (!doc.root) {
        result.error = std::move(doc.error);
        return result;
    }
    // Points into doc, which has to live until the values are read.
    const xml::Element* valueNode = &*doc.root;
    if (valueNode->name == "plist") {
        if (valueNode->children.empty()) {
            result.error = "the <plist> element is empty";
            return result;
        }
        valueNode = &valueNode->children.front();
    }
    Reader reader(bytes);
    result.root = reader.read(*valueNode, 0);
    if (!result.root) result.error = reader.error();
    return result;
}

ParseResult parse(std::span<const std::uint8_t> bytes) {
    return parseWith(&xml::read, bytes);
}

}  // namespace engine::plist
