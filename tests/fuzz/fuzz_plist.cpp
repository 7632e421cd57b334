// The property-list reader, on any bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "plist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const engine::plist::ParseResult r = engine::plist::parse(std::span(data, size));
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
