// The element tree of an XML document, as the property-list reader needs it. Two readers fill
// it: pugixml's where it is installed, and a small one of our own for builds without it (the
// browser's). Both take the same documents: UTF-8 text; comments, processing instructions and
// the DOCTYPE skipped; whitespace-only text between tags dropped; the five named entities and
// numeric character references replaced, others left as written; CDATA taken as written; a
// malformed document refused with the same reason and line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::xml {

struct Element {
    std::string name;
    // The character data directly inside, in order (text and CDATA, child elements left out).
    std::string text;
    std::vector<Element> children;
    // Where the element's name starts in the document.
    std::size_t offset = 0;

    bool operator==(const Element&) const = default;
};

struct Document {
    // The first element at the top of the document.
    std::optional<Element> root;
    // When there is no root: "no XML element in the file" or "malformed XML at line N: why".
    std::string error;
};

// Elements nested deeper than this are checked but not kept: nothing reads that deep, and it
// keeps hostile documents off the stack.
inline constexpr int kMaxKeptDepth = 80;

using Reader = Document (*)(std::span<const std::uint8_t> bytes);

Document readWithPugixml(std::span<const std::uint8_t> bytes);
Document readSmall(std::span<const std::uint8_t> bytes);

// This build's reader: pugixml, or the small one in the browser build.
inline Document read(std::span<const std::uint8_t> bytes) {
#ifdef DALEWICK_NO_PUGIXML
    return readSmall(bytes);
#else
    return readWithPugixml(bytes);
#endif
}

// The line (from 1) that offset falls on.
inline std::size_t lineAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') ++line;
    }
    return line;
}

}  // namespace engine::xml
