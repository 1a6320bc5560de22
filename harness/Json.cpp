/*
 * Turns C++ values into JSON text and joins them as the fields of one object. Each field method
 * goes through key(), which adds the separating comma and the quoted name, then appends its value
 * to the same body_ string and returns the object so that calls can be chained. Strings pass
 * through jsonString and doubles through jsonNumber, which settle escaping and number form; raw()
 * appends its text unchecked.
 */
#include "harness/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <version>

#include "harness/ShortestText.h"

namespace harness {
namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one.
size_t utf8Length(const std::string& s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned min;
    if (b < 0x80) return 1;
    // min is the smallest code point that needs this many bytes. It catches overlong forms: C0 80
    // decodes to 0, below 0x80, and is refused.
    if ((b & 0xE0) == 0xC0) { n = 2; min = 0x80; }
    else if ((b & 0xF0) == 0xE0) { n = 3; min = 0x800; }
    else if ((b & 0xF8) == 0xF0) { n = 4; min = 0x10000; }
    else return 0;
    if (i + n > s.size()) return 0;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    unsigned cp = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Surrogate halves (D800 to DFFF) are not valid in UTF-8 even when their bytes are well
    // formed.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; ++i; continue;
        case '\\': out += "\\\\"; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            ++i;
            continue;
        }
        const size_t n = utf8Length(text, i);
        if (n == 0) {  // a stray byte: keep the line valid JSON
            out += "\\ufffd";
            // Only one byte is skipped, so valid text right after a bad byte is kept.
            ++i;
            continue;
        }
        out.append(text, i, n);
        i += n;
    }
    out += '"';
    return out;
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    if (value == 0) return "0";  // also -0
    // Scene values are floats: the shortest float text keeps 470.4707 from turning into 470.470703125.
    const float f = static_cast<float>(value);
#if defined(__cpp_lib_to_chars)
    // The float text is used only when widening it gives the value back exactly. 1e300 does not
    // fit a float and takes the double path below.
    if (std::isfinite(f) && double(f) == value) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, f);
        return std::string(buf, r.ptr);
    }
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
#else
    if (std::isfinite(f) && double(f) == value) return shortestText(f);
    return shortestText(value);
#endif
}

void JsonObject::key(const char* k) {
    // An empty body_ marks the first field, so no separate flag is needed. Repeated names are not
    // detected.
    if (!body_.empty()) body_ += ',';
    body_ += jsonString(k);
    body_ += ':';
}

JsonObject& JsonObject::str(const char* k, const std::string& value) {
    key(k);
    body_ += jsonString(value);
    return *this;
}

JsonObject& JsonObject::optStr(const char* k, const std::optional<std::string>& value) {
    return value ? str(k, *value) : null(k);
}

JsonObject& JsonObject::num(const char* k, double value) {
    key(k);
    body_ += jsonNumber(value);
    return *this;
}

JsonObject& JsonObject::integer(const char* k, long long value) {
    key(k);
    // Written without passing through double, so values above 2^53 keep all their digits.
    body_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::boolean(const char* k, bool value) {
    key(k);
    body_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::null(const char* k) {
    key(k);
    body_ += "null";
    return *this;
}

JsonObject& JsonObject::numbers(const char* k, std::initializer_list<double> values) {
    key(k);
    body_ += '[';
    bool first = true;
    for (double v : values) {
        if (!first) body_ += ',';
        body_ += jsonNumber(v);
        first = false;
    }
    body_ += ']';
    return *this;
}

JsonObject& JsonObject::raw(const char* k, const std::string& json) {
    key(k);
    body_ += json;
    return *this;
}

}  // namespace harness
