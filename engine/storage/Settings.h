#pragma once
// Durable key/value settings (integers and booleans). Absent keys read 0/false. flush() writes
// atomically (temporary file, fsync, rename, fsync of the directory). A corrupt or truncated file reads
// as defaults with a log line, and is kept aside (".corrupt") before anything replaces it.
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
    // Writes the values if any changed since the last successful write. False when the write failed
    // (logged; the values stay in memory and the next flush tries again).
    bool flush();
    bool isDirty() const { return dirty_; }
    const std::string& path() const { return path_; }

    // File format, shared with the fuzz target and tests.
    static std::string serialize(const std::map<std::string, std::string>& values);
    // Empty when the text is not a complete settings file.
    static std::optional<std::map<std::string, std::string>> parse(const std::string& text);

    // Trace hook: op "set" or "flush", key, value text.
    void setEventSink(std::function<void(const std::string& op, const std::string& key, const std::string& value)> s) {
        sink_ = std::move(s);
    }

private:
    std::map<std::string, std::string> values_;
    std::string path_;
    bool dirty_ = false, corruptOnDisk_ = false;
    std::function<void(const std::string&, const std::string&, const std::string&)> sink_;
};

}  // namespace engine
