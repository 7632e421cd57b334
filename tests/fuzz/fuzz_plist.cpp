// The property-list reader, on any bytes; pugixml and the small XML reader of the browser build
// must read every input alike: the same elements, text and places, or the same reason and line.
#include <cstddef>
#include <cstdint>
#include <span>

#include "plist.h"
#include "xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const engine::xml::Document pugi = engine::xml::readWithPugixml(bytes);
    const engine::xml::Document small = engine::xml::readSmall(bytes);
    if (pugi.root != small.root) __builtin_trap();
    if (pugi.error != small.error) __builtin_trap();
    const engine::plist::ParseResult r = engine::plist::parse(bytes);
    if (r.root) {
        if (const engine::plist::Dict* d = r.root->dict()) {
            for (const auto& v : d->values) {
                (void)v.number();
                (void)v.boolean();
            }
        }
    }
    return 0;
}
