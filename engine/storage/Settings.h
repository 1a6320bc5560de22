#pragma once
// Durable key/value settings (integers and booleans). Absent keys read 0/false. flush() writes
// atomically (temporary file, fsync, rename, fsync of the directory). A corrupt or truncated file reads
// as defaults with a log line, and is kept aside (".corrupt") before anything replaces it.
//
// File format (text, '\n' line ends, at most 64 KiB):
//   pebbletown-settings 1
//   <key>=<value>          one line per key, keys sorted; value: decimal int32, "true" or "false"
//   end <count> <crc>      count of key lines; crc: CRC-32 of every byte before this line, 8 hex digits
// A key is 1-64 printable ASCII characters without '=' or spaces. Anything else (a missing end line,
// a wrong count or checksum, a duplicate key, text after the end line) makes the file corrupt.
// Keys this program does not use are kept and written back unchanged.
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace engine {

class Settings {
public:
    // Binds the store to a file and reads it.
    void open(const std::string& absolutePath);
    int getInt(const std::string& key, int def = 0) const;
    bool getBool(const std::string& key, bool def = false) const;
    void setInt(const std::string& key, int v);
    void setBool(const std::string& key, bool v);
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    // Writes the values if any changed since the last successful write. False when the write failed
    // (logged; the values stay in memory and the next flush tries again).
    bool flush();
    bool isDirty() const { return dirty_; }
    const std::string& path() const { return path_; }

    // File format, shared with the fuzz target and tests.
    static std::string serialize(const std::map<std::string, std::string>& values);
    // Empty when the text is not a complete settings file.
    static std::optional<std::map<std::string, std::string>> parse(const std::string& text);

    // Trace hook: op "set" or "flush", key, value text. A flush that leaves the values stored reports
    // one "flush" per key with the value now on disk.
    void setEventSink(std::function<void(const std::string& op, const std::string& key, const std::string& value)> s) {
        sink_ = std::move(s);
    }

private:
    void store(const std::string& key, std::string value);
    bool keepCorruptFileAside();
    std::map<std::string, std::string> values_;
    std::string path_;
    bool dirty_ = false, corruptOnDisk_ = false;
    std::function<void(const std::string&, const std::string&, const std::string&)> sink_;
};

}  // namespace engine
