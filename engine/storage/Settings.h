#pragma once
// Durable key/value settings (integers and booleans). Absent keys read 0/false. flush() writes
// atomically (temporary file, fsync, rename, fsync of the directory). A file that does not parse reads
// as defaults with a log line, and is kept aside (".corrupt", the older ones as ".corrupt.1" ...) before
// anything replaces it.
//
// File format (text, '\n' line ends, at most 64 KiB; a file saved with "\r\n" line ends or a UTF-8
// byte order mark, as editors do, reads as the same text without them):
//   pebbletown-settings 1
//   <key>=<value>          one line per key, keys sorted; value: any text without a line end
//   end <count> <crc>      count of key lines; crc: CRC-32 of every byte before this line, 8 hex digits
// A key is 1-64 printable ASCII characters without '=' or spaces. The values this program writes are
// decimal int32, "true" or "false"; a value of another shape matters only when the program reads that
// key (it then reads the default, with a log line, and the file is kept aside before it is replaced).
// A missing end line, a duplicate key or text after the end line makes the file corrupt. An end line
// whose count or checksum does not match is read as a hand edit, with a warning, only while every key
// the program knows is spelled right and holds a value of its kind: a key one letter away from a known
// one ("mevel") or a known key of the wrong shape is damage, not an edit. A damaged or corrupt file is
// kept aside and the last good file the program wrote (".bak", written at each flush) is used.
// Keys this program does not use are kept and written back unchanged, unless the file would grow past
// the size limit: they are dropped first.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace engine {

class Settings {
public:
    // Binds the store to a file and reads it. A read-only store never changes the file (another game
    // owns it): its values live in memory and flush() reports them unwritten.
    enum class Access { ReadWrite, ReadOnly };
    // The keys the program reads and what they hold: a file whose checksum does not match is taken as a
    // hand edit only when these are spelled right and of their kind.
    enum class Kind { Int, Bool };
    using KnownKeys = std::map<std::string, Kind>;
    void open(const std::string& absolutePath, Access access = Access::ReadWrite, KnownKeys known = {});
    int getInt(const std::string& key, int def = 0) const;
    bool getBool(const std::string& key, bool def = false) const;
    void setInt(const std::string& key, int v);
    void setBool(const std::string& key, bool v);
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    // A key the program uses though this run may never read or set it: when the file is full it is
    // kept like the keys in use, while keys of no use to this program are dropped.
    void markUsed(const std::string& key) { used_.insert(key); }
    // Writes the values if any changed since the last successful write. False when the write failed
    // (logged; the values stay in memory and the next flush tries again).
    bool flush();
    bool isDirty() const { return dirty_; }
    const std::string& path() const { return path_; }
    // Why the values set in this run are not on disk yet (the last flush failed, or another game owns
    // the file); empty while everything set has been stored. Shown to the player, not only logged.
    const std::string& unsavedReason() const { return unsaved_; }

    // File format, shared with the fuzz target and tests.
    static std::string serialize(const std::map<std::string, std::string>& values);
    // Empty when the text is not a complete settings file (its end line wrong included).
    static std::optional<std::map<std::string, std::string>> parse(const std::string& text);
    // What open() takes: the values of a file that parses, and whether its end line matched.
    struct Read {
        std::map<std::string, std::string> values;
        bool endLineMatches = false;
    };
    static std::optional<Read> read(const std::string& text);
    // 1-64 printable ASCII characters without '=' or spaces.
    static bool isValidKey(std::string_view key);
    static constexpr std::size_t kMaxFileSize = 64 * 1024;
    // How many bad files are kept aside: ".corrupt" and ".corrupt.1" to ".corrupt.<kKeptBadFiles - 1>".
    static constexpr int kKeptBadFiles = 5;
    // When entries that cannot be moved or removed hold those names, the bad file takes the first free
    // ".corrupt.<n>" below this.
    static constexpr int kAsideNames = 100;
    // The copy of the last file written, read when the file itself is damaged.
    static constexpr const char* kBackupSuffix = ".bak";

    // Trace hook: op "set" or "flush", key, value text. A flush that leaves the values stored reports
    // one "flush" per key with the value now on disk.
    void setEventSink(std::function<void(const std::string& op, const std::string& key, const std::string& value)> s) {
        sink_ = std::move(s);
    }

private:
    void store(const std::string& key, std::string value);
    // The stored text of a key the game reads, noting that it is in use.
    const std::string* lookUp(const std::string& key) const;
    void badValue(const std::string& key, const std::string& value, const char* kind) const;
    bool keepCorruptFileAside();
    std::optional<std::string> damageIn(const std::map<std::string, std::string>& values) const;
    bool useBackup();
    std::optional<std::string> textToWrite();
    std::map<std::string, std::string> values_;
    mutable std::set<std::string> used_;      // keys this run read or set
    mutable std::set<std::string> reported_;  // keys whose bad value was logged
    std::string path_;
    KnownKeys known_;
    std::string unsaved_;
    bool dirty_ = false, readOnly_ = false;
    mutable bool corruptOnDisk_ = false;
    std::function<void(const std::string&, const std::string&, const std::string&)> sink_;
};

}  // namespace engine
