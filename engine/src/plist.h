// A reader for XML property lists: the format of sprite-frame sheets and particle definitions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "xml.h"

namespace engine::plist {

struct Value;

using Array = std::vector<Value>;

// Keys in file order; a key written twice keeps its last value, as other readers do.
struct Dict {
    std::vector<std::string> keys;
    std::vector<Value> values;

    // The value under key, or null.
    const Value* find(std::string_view key) const;
    bool operator==(const Dict&) const;
};

// The text of a <date> element, kept as written.
struct Date {
    std::string text;
    bool operator==(const Date&) const = default;
};

using Data = std::vector<std::uint8_t>;

struct Value {
    std::variant<std::string, std::int64_t, double, bool, Data, Date, Array, Dict> v;

    // The value as the kind asked for, or null when it is of another kind.
    const std::string* string() const { return std::get_if<std::string>(&v); }
    const Dict* dict() const { return std::get_if<Dict>(&v); }
    const Array* array() const { return std::get_if<Array>(&v); }
    const Data* data() const { return std::get_if<Data>(&v); }
    // An <integer> or <real>, or a <string> holding a plain decimal number; empty otherwise.
    std::optional<double> number() const;
    // <true/>, <false/>, or a number (non-zero is true), or a "true"/"false" string.
    std::optional<bool> boolean() const;
    bool operator==(const Value&) const = default;
};

struct ParseResult {
    std::optional<Value> root;
    // Why parsing failed, e.g. "line 3: <integer> \"x\" is not a whole number".
    std::string error;
};

// Parses a whole document: a <plist> element holding one value (a bare value is taken too).
ParseResult parse(std::span<const std::uint8_t> bytes);
// The same through a chosen XML reader (the tests hold both readers to the same answers).
ParseResult parseWith(xml::Reader readXml, std::span<const std::uint8_t> bytes);

// Parses a decimal number the whole of text spells (blanks around it allowed).
std::optional<double> parseNumber(std::string_view text);

}  // namespace engine::plist
