#include "engine/numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != b[i]) return false;
    return true;
}

// Whether t (without its sign) is digits[.digits][e[+-]digits] with a digit in the mantissa.
bool isDecimalBody(std::string_view t) {
    std::size_t i = 0, mantissaDigits = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++mantissaDigits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < t.size() && isDigit(t[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == t.size();
}

}  // namespace

std::optional<double> parseDecimal(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view body = negative ? text.substr(1) : text;
    if (equalsIgnoringCase(body, "inf") || equalsIgnoringCase(body, "infinity"))
        return negative ? -HUGE_VAL : HUGE_VAL;
    if (equalsIgnoringCase(body, "nan")) return negative ? -std::nan("") : std::nan("");
    if (!isDecimalBody(body)) return std::nullopt;
    // The grammar above leaves strtod nothing locale-dependent to decide: no blanks, no
    // grouping, and '.' is the only point the "C" locale knows, which the game never leaves.
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    if (errno == ERANGE && std::isinf(v)) return std::nullopt;
    return v;
}

double shortestDecimal(float value) {
    if (!std::isfinite(value)) return double(value);
    // Most of the game's numbers have a few decimals: n / 10^d, both exact and divided with
    // correct rounding, is the double that the text of n with d decimals reads as. Below 10^7
    // the fewest decimals that read back give the shortest form's value, fixed or scientific.
    if (std::fabs(double(value)) < 1e7) {
        double scale = 1.0;
        for (int decimals = 0; decimals <= 3; ++decimals, scale *= 10.0) {
            const double candidate = std::nearbyint(double(value) * scale) / scale;
            if (float(candidate) == value) return candidate;
        }
    }
    // As C++'s shortest form picks it: the fewest characters of "%e" or "%f" that read back as
    // the same float, "%f" on a tie. Reading back only gets surer with more digits, so the
    // fewest digits are found by halving; nine significant digits always suffice.
    char scientific[32];
    int low = 0, high = 8;  // digits after the point
    while (low < high) {
        const int mid = (low + high) / 2;
        std::snprintf(scientific, sizeof scientific, "%.*e", mid, double(value));
        if (std::strtof(scientific, nullptr) == value)
            high = mid;
        else
            low = mid + 1;
    }
    const int scientificLength =
        std::snprintf(scientific, sizeof scientific, "%.*e", low, double(value));
    // The fixed form needs as many significant digits: decimals enough to reach the last one.
    const char* e = std::strchr(scientific, 'e');
    const int exponent = e != nullptr ? std::atoi(e + 1) : 0;
    const int decimals = low - exponent > 0 ? low - exponent : 0;
    char fixed[96];
    const int fixedLength = std::snprintf(fixed, sizeof fixed, "%.*f", decimals, double(value));
    if (fixedLength <= scientificLength && std::strtof(fixed, nullptr) == value)
        return std::strtod(fixed, nullptr);
    return std::strtod(scientific, nullptr);
}

}  // namespace engine
