/*
 * Writes trace events as JSON lines and builds the fields for audio, Java and setting events.
 * write() returns nothing, so a failed write is kept in failed_ until close() reports it.
 */
#include "harness/Trace.h"

#include <cmath>
#include <cstdlib>

namespace harness {

Trace::~Trace() { close(); }

// An owned file is closed, while stdout is only flushed. Clearing out_ makes a second call, such
// as the destructor's, do no more work and return the same answer.
bool Trace::close() {
    if (out_ && ownsFile_) failed_ |= std::fclose(out_) != 0;
    else if (out_) failed_ |= std::fflush(out_) != 0;
    out_ = nullptr;
    return !failed_;
}

bool Trace::open(const std::string& path) {
    if (path == "-") {
        out_ = stdout;
        ownsFile_ = false;
        return true;
    }
    out_ = std::fopen(path.c_str(), "w");
    ownsFile_ = out_ != nullptr;
    return out_ != nullptr;
}

std::string Trace::time(double t) {
    // A value of -0.0004 would print as "-0.000", and an infinity or NaN would not be valid JSON,
    // so all of these become 0.
    if (!std::isfinite(t) || std::fabs(t) < 0.0005) t = 0;  // never "-0.000"
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.3f", t);
    return buf;
}

void Trace::write(double t, const char* ev, const JsonObject& fields) {
    if (!out_) return;
    std::string line = "{\"t\":" + time(t) + ",\"ev\":" + jsonString(ev);
    if (!fields.body().empty()) line += "," + fields.body();
    line += "}\n";
    failed_ |= std::fwrite(line.data(), 1, line.size(), out_) != line.size();
    // Each line reaches the file at once, so a crash still leaves every earlier line.
    failed_ |= std::fflush(out_) != 0;
}

JsonObject audioFields(const engine::AudioEvent& e) {
    JsonObject o;
    o.str("op", e.op).str("path", e.path).boolean("loop", e.loop);
    // Music events carry a value and no id; the other kinds carry an id instead.
    if (e.kind == "music") o.num("value", e.value);
    else o.integer("id", e.id);
    return o;
}

JsonObject javaFields(const engine::JavaCall& c) {
    JsonObject o;
    o.str("class", c.cls).str("method", c.method).str("sig", c.sig).optStr("arg", c.arg).boolean("found", c.found);
    return o;
}

namespace {
bool isInteger(const std::string& s) {
    // Eighteen characters always fit a 64-bit integer, so strtoll cannot overflow on accepted
    // text. A longer number stays a string.
    if (s.empty() || s.size() > 18) return false;
    size_t i = (s[0] == '-') ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}
}  // namespace

JsonObject settingFields(const std::string& op, const std::string& key, const std::string& value) {
    JsonObject o;
    if (key.empty()) o.null("key");
    else o.str("key", key);
    if (value == "true" || value == "false") o.boolean("value", value == "true");
    else if (isInteger(value)) o.integer("value", std::strtoll(value.c_str(), nullptr, 10));
    else if (value.empty()) o.null("value");
    else o.str("value", value);
    o.str("op", op);
    return o;
}

}  // namespace harness
