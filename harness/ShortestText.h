#pragma once
// The shortest text that reads back as the same float or double, formatted as std::to_chars(first,
// last, value) does: fixed or scientific, whichever is shorter (fixed on a tie). Standard libraries
// without floating-point to_chars (the one emscripten ships) use it for the trace's numbers.
#include <string>

namespace harness {

std::string shortestText(float value);
std::string shortestText(double value);

}  // namespace harness
