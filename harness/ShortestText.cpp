#include "harness/ShortestText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace harness {
namespace {

float readBack(const char* text, float) { return std::strtof(text, nullptr); }
double readBack(const char* text, double) { return std::strtod(text, nullptr); }

// Finite, non-zero values: the fewest significant digits that read back as `value`, then the shorter of
// the fixed and the scientific spelling of those digits.
template <class T>
std::string shortest(T value, int mostDigits) {
    char sci[48];
    for (int precision = 0; precision < mostDigits; ++precision) {
        std::snprintf(sci, sizeof sci, "%.*e", precision, double(value));
        if (readBack(sci, value) == value) break;
    }
    // sci is "[-]d[.ddd]e±XX": split it into the sign, the digits and the decimal exponent.
    std::string text(sci);
    const bool negative = text.front() == '-';
    if (negative) text.erase(0, 1);
    const size_t e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits = text.substr(0, e);
    if (digits.size() > 1) digits.erase(1, 1);  // the point
    const int count = int(digits.size());

    std::string fixed;
    if (exponent < 0) {
        fixed = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else if (exponent >= count - 1) {
        // A whole number: its exact digits, as to_chars writes them (not the shortest digits padded).
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(double(value)));
        fixed = whole;
    } else {
        fixed = digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
    }
    std::string scientific = text;
    const std::string& best = fixed.size() <= scientific.size() ? fixed : scientific;
    return negative ? "-" + best : best;
}

template <class T>
std::string special(T value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return std::signbit(value) ? "-0" : "0";
}

}  // namespace

std::string shortestText(float value) {
    if (!std::isfinite(value) || value == 0) return special(value);
    return shortest(value, 9);
}

std::string shortestText(double value) {
    if (!std::isfinite(value) || value == 0) return special(value);
    return shortest(value, 17);
}

}  // namespace harness
