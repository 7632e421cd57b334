// Reading and writing numbers the same way on every toolchain and in every locale: the game's
// files and the driver's replies must not change with the standard library they were built on.
#pragma once

#include <optional>
#include <string_view>

namespace engine {

// A decimal number as C++'s general format writes it: an optional '-', digits with an optional
// fraction (at least one digit in all), an optional exponent ('e' or 'E', an optional sign,
// digits), or "inf", "infinity" or "nan" in any case. The whole text must be the number;
// nothing empty, no leading '+' or blanks, no hexadecimal. Correctly rounded. Empty when the
// text is not such a number or its value is too large for a double.
std::optional<double> parseDecimal(std::string_view text);

// The float written as C++'s shortest form writes it (the fewest characters, fixed or
// scientific, that read back as the same float), that text read as a double: 0.1f gives 0.1,
// not 0.10000000149011612. Infinities and NaN come back as they are.
double shortestDecimal(float value);

}  // namespace engine
