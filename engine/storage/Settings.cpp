/*
 * Keeps settings in a sorted map in memory and moves them to and from one checksummed text file.
 * open() resets the state and fills the map through read(); the getters turn stored text into
 * numbers, the setters go through store(), which marks the map dirty, and flush() writes it
 * through textToWrite(). A shared flag says the file on disk holds something worth keeping: open()
 * and badValue() raise it, and flush() replaces the file only after keepCorruptFileAside() has
 * cleared it. open() has to come before a flush with changes to write, since it supplies the path.
 */
#include "engine/storage/Settings.h"

#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Files.h"

namespace engine {
namespace {

constexpr const char* kHeader = "pebbletown-settings 1\n";
constexpr std::size_t kMaxKeyLength = 64;

bool validKey(std::string_view k) {
    if (k.empty() || k.size() > kMaxKeyLength) return false;
    for (char c : k) {
        // Bytes above 127 fail here whether char is signed (negative, so below the space) or
        // unsigned (above '~').
        if (c <= ' ' || c > '~' || c == '=') return false;
    }
    return true;
}

std::optional<int> parseInt(std::string_view v) {
    int out = 0;
    const char* end = v.data() + v.size();
    auto [p, ec] = std::from_chars(v.data(), end, out);
    // The whole text must be one int: "12px" stops short of the end, "3000000000" is out of range
    // and empty text has no digits. Emptiness is tested before v[0] is read.
    if (ec != std::errc() || p != end || v.empty() || v[0] == '+') return std::nullopt;
    return out;
}

uint32_t crcOf(std::string_view text) { return uint32_t(libdeflate_crc32(0, text.data(), text.size())); }

std::string hex8(uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", unsigned(v));
    return buf;
}

std::string asideName(const std::string& path, int n) {
    return path + ".corrupt" + (n == 0 ? std::string() : "." + std::to_string(n));
}

bool isPlainFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string Settings::serialize(const std::map<std::string, std::string>& values) {
    std::string out = kHeader;
    for (const auto& [k, v] : values) out += k + "=" + v + "\n";
    // The right side is built before anything is appended, so the checksum covers the header and
    // key lines but not the end line itself. An empty map still gets "end 0" and a checksum.
    out += "end " + std::to_string(values.size()) + " " + hex8(crcOf(out)) + "\n";
    return out;
}

std::optional<Settings::Read> Settings::read(const std::string& text) {
    const std::string_view all(text);
    if (all.size() > kMaxFileSize || all.substr(0, std::strlen(kHeader)) != kHeader) return std::nullopt;
    Read out;
    std::size_t at = std::strlen(kHeader);
    while (at < all.size()) {
        const std::size_t nl = all.find('\n', at);
        if (nl == std::string_view::npos) return std::nullopt;  // cut off mid-line
        const std::string_view line = all.substr(at, nl - at);
        // A key cannot hold a space, so no valid key line starts this way; a key named "end" gives
        // "end=1", which goes on to the split below.
        if (line.substr(0, 4) == "end ") {
            if (nl + 1 != all.size()) return std::nullopt;  // text after the end line
            // Count and checksum are worked out again from what was read. A mismatch is only
            // flagged, which leaves the choice to the caller: parse() refuses such a text, open()
            // uses its values.
            const std::string expected = std::to_string(out.values.size()) + " " + hex8(crcOf(all.substr(0, at)));
            out.endLineMatches = line.substr(4) == expected;
            return out;
        }
        // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c", and "a=" has an
        // empty value.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (!validKey(key)) return std::nullopt;
        if (!out.values.emplace(std::string(key), std::string(value)).second) return std::nullopt;
        at = nl + 1;
    }
    return std::nullopt;  // no end line: truncated
}

std::optional<std::map<std::string, std::string>> Settings::parse(const std::string& text) {
    auto r = read(text);
    if (!r || !r->endLineMatches) return std::nullopt;
    return std::move(r->values);
}

void Settings::open(const std::string& absolutePath, Access access) {
    path_ = absolutePath;
    values_.clear();
    used_.clear();
    reported_.clear();
    dirty_ = false;
    corruptOnDisk_ = false;
    readOnly_ = access == Access::ReadOnly;

    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) {
        if (errno != ENOENT) log("Settings: cannot stat '%s': %s", path_.c_str(), std::strerror(errno));
        return;  // first run: defaults
    }
    std::string why;
    std::optional<Read> parsed;
    if (auto text = Files::readFile(path_, kMaxFileSize, &why); !text) {
        why = "unreadable (" + why + ")";
    } else if (!(parsed = read(*text))) {
        why = text->empty() ? "empty" : "corrupt or truncated";
    }
    if (parsed) {
        values_ = std::move(parsed->values);
        if (!parsed->endLineMatches)
            log("Settings: '%s' was changed by hand (its checksum does not match); using its values", path_.c_str());
        return;
    }
    log("Settings: '%s' is %s; using defaults", path_.c_str(), why.c_str());
    corruptOnDisk_ = true;
    // A failed move is not fatal here: the flag stays up and flush() tries again before it writes.
    if (!readOnly_) keepCorruptFileAside();
}

// Moves the bad file to "<path>.corrupt", after moving the copies kept from earlier bad files one
// number up (the oldest goes), so that it survives for inspection and a later flush cannot destroy it.
// Until this succeeds, flush() leaves the file alone.
bool Settings::keepCorruptFileAside() {
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0 && errno == ENOENT) {  // gone already: nothing left to protect
        corruptOnDisk_ = false;
        return true;
    }
    // Only plain files are moved up or dropped; anything else in the way stops the move.
    const std::string oldest = asideName(path_, kKeptBadFiles - 1);
    if (isPlainFile(oldest)) ::unlink(oldest.c_str());
    // Goes from the highest number down so that each target has been vacated first: with five kept
    // files, ".corrupt.3" moves to ".corrupt.4" first and ".corrupt" to ".corrupt.1" last.
    for (int n = kKeptBadFiles - 2; n >= 0; --n) {
        const std::string from = asideName(path_, n), to = asideName(path_, n + 1);
        if (!isPlainFile(from)) continue;
        // rename would silently replace an existing file, so anything still at the target stops
        // the move.
        if (::lstat(to.c_str(), &st) == 0 || std::rename(from.c_str(), to.c_str()) != 0) {
            log("Settings: cannot move '%s' to '%s' to keep '%s' aside", from.c_str(), to.c_str(), path_.c_str());
            return false;
        }
    }
    const std::string aside = asideName(path_, 0);
    const bool inTheWay = ::lstat(aside.c_str(), &st) == 0;
    if (inTheWay || std::rename(path_.c_str(), aside.c_str()) != 0) {
        log("Settings: cannot keep '%s' aside as '%s': %s", path_.c_str(), aside.c_str(),
            inTheWay ? "something else is there" : std::strerror(errno));
        return false;
    }
    log("Settings: bad settings file kept as '%s'", aside.c_str());
    corruptOnDisk_ = false;
    return true;
}

const std::string* Settings::lookUp(const std::string& key) const {
    used_.insert(key);
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

// A key the game reads holds text of the wrong shape: it reads as its default, and the file is kept
// aside before the next flush replaces it, so nothing that was in it is lost.
void Settings::badValue(const std::string& key, const std::string& value, const char* kind) const {
    // insert fails for a key already reported, so a getter called over and over logs once per
    // open().
    if (!reported_.insert(key).second) return;
    log("Settings: '%s' in '%s' is not %s ('%.40s'); reading the default", key.c_str(), path_.c_str(), kind,
        value.c_str());
    corruptOnDisk_ = true;
}

int Settings::getInt(const std::string& key, int def) const {
    const std::string* v = lookUp(key);
    if (!v) return def;
    // Text stored by setBool() reads as 1 or 0 here, and getBool() in turn takes numbers, so 2
    // reads as true.
    if (*v == "true") return 1;
    if (*v == "false") return 0;
    if (auto n = parseInt(*v)) return *n;
    badValue(key, *v, "an integer");
    return def;
}

bool Settings::getBool(const std::string& key, bool def) const {
    const std::string* v = lookUp(key);
    if (!v) return def;
    if (*v == "true") return true;
    if (*v == "false") return false;
    if (auto n = parseInt(*v)) return *n != 0;
    badValue(key, *v, "true or false");
    return def;
}

void Settings::setInt(const std::string& key, int v) { store(key, std::to_string(v)); }
void Settings::setBool(const std::string& key, bool v) { store(key, v ? "true" : "false"); }

void Settings::store(const std::string& key, std::string value) {
    if (!validKey(key)) {
        log("Settings: ignored invalid key '%s'", key.c_str());
        return;
    }
    // The sink hears of every set with a valid key, even one that leaves the value as it was and
    // so does not mark the map dirty.
    if (sink_) sink_("set", key, value);
    used_.insert(key);
    // try_emplace copies the value, so it can still be compared below. A new key then already
    // equals it, and only the added flag tells it from an unchanged one.
    auto [it, added] = values_.try_emplace(key, value);
    if (!added && it->second == value) return;
    it->second = std::move(value);
    dirty_ = true;
}

// The file for the current values, which read() takes back. When it would be too large, the keys
// this run neither read nor set go first; if it still is, nothing is written.
std::optional<std::string> Settings::textToWrite() {
    std::string text = serialize(values_);
    if (text.size() > kMaxFileSize) {
        std::size_t dropped = 0;
        for (auto it = values_.begin(); it != values_.end();) {
            if (used_.count(it->first)) {
                ++it;
            } else {
                // The key leaves memory as well as the file, and stays gone even if the write then
                // fails.
                it = values_.erase(it);
                ++dropped;
            }
        }
        log("Settings: '%s' would be larger than %zu bytes; dropped %zu key(s) this game does not use",
            path_.c_str(), kMaxFileSize, dropped);
        text = serialize(values_);
    }
    if (!read(text)) {
        log("Settings: not writing '%s': %zu bytes, more than the %zu it may hold; values kept in memory",
            path_.c_str(), text.size(), kMaxFileSize);
        return std::nullopt;
    }
    return text;
}

bool Settings::flush() {
    // Without changes the file is not touched and the result is true, even for a read-only store
    // or one with no path.
    if (dirty_) {
        if (path_.empty()) {
            log("Settings: flush without a settings file; values kept in memory");
            return false;
        }
        if (readOnly_) {
            log("Settings: another game owns '%s'; values kept in memory", path_.c_str());
            return false;
        }
        if (corruptOnDisk_ && !keepCorruptFileAside()) {
            log("Settings: not replacing '%s'; values kept in memory", path_.c_str());
            return false;
        }
        const auto text = textToWrite();
        if (!text) return false;
        std::string error;
        if (!replaceFileAtomically(path_, text->data(), text->size(), &error)) {
            log("Settings: cannot write '%s': %s; values kept in memory", path_.c_str(), error.c_str());
            return false;
        }
        // Cleared only after the replacement succeeded, so each failed return above leaves the
        // changes to be tried again.
        dirty_ = false;
    }
    if (sink_) {
        for (const auto& [k, v] : values_) sink_("flush", k, v);
    }
    return true;
}

}  // namespace engine
