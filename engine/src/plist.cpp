#include "plist.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>
#include <unordered_map>

#include "base64.h"
#include "engine/numbers.h"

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

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::optional<Value> read(pugi::xml_node node, int depth) {
        if (depth > kMaxDepth) return fail(node, "values nested too deeply");
        const std::string_view tag = node.name();
        const std::string_view text = node.text().get();
        if (tag == "string") return Value{std::string(text)};
        if (tag == "true") return Value{true};
        if (tag == "false") return Value{false};
        if (tag == "date") return Value{Date{std::string(trim(text))}};
        if (tag == "integer") {
            const std::string_view t = trim(text);
            std::int64_t i = 0;
            const char* first = t.data();
            if (!t.empty() && t.front() == '+') ++first;
            const auto [end, ec] = std::from_chars(first, t.data() + t.size(), i);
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
            for (pugi::xml_node child : node.children()) {
                if (child.type() != pugi::node_element) continue;
                std::optional<Value> v = read(child, depth + 1);
                if (!v) return std::nullopt;
                items.push_back(std::move(*v));
            }
            return Value{std::move(items)};
        }
        if (tag == "dict") return readDict(node, depth);
        return fail(node, "unknown element <" + std::string(tag) + ">");
    }

    const std::string& error() const { return error_; }

    std::nullopt_t fail(pugi::xml_node node, const std::string& what) {
        if (error_.empty()) error_ = "line " + std::to_string(lineOf(node)) + ": " + what;
        return std::nullopt;
    }

  private:
    std::optional<Value> readDict(pugi::xml_node node, int depth) {
        Dict dict;
        std::unordered_map<std::string, std::size_t> index;
        pugi::xml_node child = node.first_child();
        const auto nextElement = [](pugi::xml_node n) {
            while (n && n.type() != pugi::node_element) n = n.next_sibling();
            return n;
        };
        for (child = nextElement(child); child; child = nextElement(child.next_sibling())) {
            if (std::strcmp(child.name(), "key") != 0) {
                return fail(child, "<" + std::string(child.name()) +
                                       "> where a <key> was expected in a <dict>");
            }
            std::string key = child.text().get();
            pugi::xml_node valueNode = nextElement(child.next_sibling());
            if (!valueNode) return fail(child, "key \"" + key + "\" has no value");
            std::optional<Value> value = read(valueNode, depth + 1);
            if (!value) return std::nullopt;
            const auto [it, added] = index.try_emplace(key, dict.keys.size());
            if (added) {
                dict.keys.push_back(std::move(key));
                dict.values.push_back(std::move(*value));
            } else {
                dict.values[it->second] = std::move(*value);
            }
            child = valueNode;
        }
        return Value{std::move(dict)};
    }

    std::size_t lineOf(pugi::xml_node node) const {
        const std::ptrdiff_t offset = node.offset_debug();
        if (offset < 0) return 0;
        std::size_t line = 1;
        for (std::size_t i = 0; i < std::size_t(offset) && i < bytes_.size(); ++i) {
            if (bytes_[i] == '\n') ++line;
        }
        return line;
    }

    std::span<const std::uint8_t> bytes_;
    std::string error_;
};

}  // namespace

const Value* Dict::find(std::string_view key) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) return &values[i];
    }
    return nullptr;
}

std::optional<double> parseNumber(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty()) return std::nullopt;
    const char* first = t.data();
    if (t.front() == '+') ++first;
    return engine::parseDecimal(std::string_view(first, std::size_t(t.data() + t.size() - first)));
}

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
    if (std::optional<double> n = number()) return *n != 0.0;
    return std::nullopt;
}

ParseResult parse(std::span<const std::uint8_t> bytes) {
    ParseResult result;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (parsed.status == pugi::status_no_document_element) {
        result.error = "no XML element in the file";
        return result;
    }
    if (!parsed) {
        std::size_t line = 1;
        for (std::ptrdiff_t i = 0; i < parsed.offset && std::size_t(i) < bytes.size(); ++i) {
            if (bytes[std::size_t(i)] == '\n') ++line;
        }
        result.error =
            "malformed XML at line " + std::to_string(line) + ": " + parsed.description();
        return result;
    }
    pugi::xml_node top = doc.document_element();
    if (!top) {
        result.error = "no XML element in the file";
        return result;
    }
    Reader reader(bytes);
    pugi::xml_node valueNode = top;
    if (std::strcmp(top.name(), "plist") == 0) {
        valueNode = top.first_child();
        while (valueNode && valueNode.type() != pugi::node_element) {
            valueNode = valueNode.next_sibling();
        }
        if (!valueNode) {
            result.error = "the <plist> element is empty";
            return result;
        }
    }
    result.root = reader.read(valueNode, 0);
    if (!result.root) result.error = reader.error();
    return result;
}

}  // namespace engine::plist
