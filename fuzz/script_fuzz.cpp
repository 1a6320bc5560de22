// Replay scripts: any text parses or names the bad line; parsed commands carry sane values.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "harness/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto result = harness::parseScript(std::string(reinterpret_cast<const char*>(data), size));
    if (!result.script) {
        // Refused text must come with an error that starts with "line "; an empty message aborts
        // too.
        if (result.error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    int previous = 0;
    for (const auto& c : result.script->commands) {
        // With previous at 0, the first line number must be at least 1, and two commands from one
        // line abort. The form !(seconds >= 0) also catches NaN, which seconds < 0 would let
        // through.
        if (c.line <= previous || c.count < 0 || !(c.seconds >= 0) || !std::isfinite(c.from.point.x) ||
            !std::isfinite(c.from.point.y) || (c.from.picture && c.from.picture->empty()))
            std::abort();
        // This holds both ways: a TouchSet has two parts or more, and another op has at most one.
        if (c.finger < 0 || c.finger >= harness::kFingers || (c.op == harness::Op::TouchSet) != (c.parts.size() > 1))
            std::abort();
        for (const auto& part : c.parts)
            if (part.finger < 0 || part.finger >= harness::kFingers || part.at.nth < 1 || !std::isfinite(part.at.point.x))
                std::abort();
        previous = c.line;
    }
    return 0;
}
