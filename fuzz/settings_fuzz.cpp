// Settings files: any bytes parse or are refused without a crash, and whatever parses survives a
// write and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/storage/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto values = engine::Settings::parse(text);
    if (!values) return 0;
    auto again = engine::Settings::parse(engine::Settings::serialize(*values));
    if (!again || *again != *values) std::abort();
    return 0;
}
