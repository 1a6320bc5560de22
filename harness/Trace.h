#pragma once
// The replay trace: one JSON object a line, each starting with the simulated time `t` and the event `ev`.
#include <cstdio>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/jni/JavaBridge.h"
#include "harness/Json.h"

namespace harness {

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // "-" is stdout. False (nothing opened) when the file cannot be made.
    bool open(const std::string& path);
    bool isOpen() const { return out_ != nullptr; }
    // Flushes and lets go of the file; later lines are dropped. False when any line could not be
    // written (a full disk, a device that refuses writes).
    bool close();
    // Writes {"t":T,"ev":EV,<fields>}. A closed trace drops the line.
    void write(double t, const char* ev, const JsonObject& fields = {});
    // Formats a time the way every line carries it: seconds with three decimals.
    static std::string time(double t);

private:
    std::FILE* out_ = nullptr;
    bool ownsFile_ = false;
    bool failed_ = false;
};

// Fields of the events the engine reports.
JsonObject audioFields(const engine::AudioEvent& e);
JsonObject javaFields(const engine::JavaCall& c);
// Setting values are stored as text; integers and booleans go out as JSON numbers and booleans.
JsonObject settingFields(const std::string& op, const std::string& key, const std::string& value);

}  // namespace harness
