// The element tree through pugixml.
#include "xml.h"

#include <pugixml.hpp>

namespace engine::xml {

namespace {

// Returns a copy of the element and its subtree in its own strings, so the result outlives the
// pugixml document it was read from.
Element convert(pugi::xml_node node, int depth) {
    Element e;
    e.name = node.name();
    const std::ptrdiff_t offset = node.offset_debug();
    // offset_debug gives a negative value when no offset is known; 0 stands in for it.
    e.offset = offset < 0 ? 0 : std::size_t(offset);
    for (pugi::xml_node child : node.children()) {
        switch (child.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata:
                e.text += child.value();
                break;
            case pugi::node_element:
                // The root comes in at depth 1, so elements at depth 80 are kept and their
                // children are not, which also bounds the recursion.
                if (depth < kMaxKeptDepth) e.children.push_back(convert(child, depth + 1));
                break;
            default:
                break;
        }
    }
    return e;
}

}  // namespace

Document readWithPugixml(std::span<const std::uint8_t> bytes) {
    Document result;
    pugi::xml_document doc;
    // UTF-8 only, as the small reader: the same bytes give the same text in every build.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    // Tested before the general failure because this status counts as a failed parse too, and
    // would otherwise be reported as malformed.
    if (parsed.status == pugi::status_no_document_element) {
        result.error = "no XML element in the file";
        return result;
    }
    if (!parsed) {
        const std::size_t at = parsed.offset < 0 ? 0 : std::size_t(parsed.offset);
        result.error = "malformed XML at line " + std::to_string(lineAt(bytes, at)) + ": " +
                       parsed.description();
        return result;
    }
    const pugi::xml_node top = doc.document_element();
    // A parse can succeed without leaving an element at the top; root then stays empty and error
    // says why.
    if (!top) {
        result.error = "no XML element in the file";
        return result;
    }
    result.root = convert(top, 1);
    return result;
}

}  // namespace engine::xml
