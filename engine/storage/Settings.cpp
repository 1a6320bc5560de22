#include "engine/storage/Settings.h"

#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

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

// Removes whatever is at path without following it: a file, a link, a FIFO or a device is unlinked, a
// directory goes with everything in it (links inside are removed, not followed).
bool removeEntry(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !Files::existsAsAnything(path);
}

// True when a and b differ by one letter added, dropped, changed or two neighbours swapped.
bool oneEditApart(std::string_view a, std::string_view b) {
    if (a == b) return false;
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i]) ++i;
    if (a.size() == b.size()) {
        if (a.substr(i + 1) == b.substr(i + 1)) return true;  // one changed
        return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2);
    }
    return a.substr(i) == b.substr(i + 1);  // one added to a
}

// Editors save "\r\n" line ends and a byte order mark; the text they mean is the one without.
std::string_view withoutBom(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    return text.substr(0, kBom.size()) == kBom ? text.substr(kBom.size()) : text;
}

std::string withPlainLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

}  // namespace

bool Settings::isValidKey(std::string_view key) { return validKey(key); }

std::string Settings::serialize(const std::map<std::string, std::string>& values) {
    std::string out = kHeader;
    for (const auto& [k, v] : values) out += k + "=" + v + "\n";
    // The right side is built before anything is appended, so the checksum covers the header and
    // key lines but not the end line itself. An empty map still gets "end 0" and a checksum.
    out += "end " + std::to_string(values.size()) + " " + hex8(crcOf(out)) + "\n";
    return out;
}

std::optional<Settings::Read> Settings::read(const std::string& original) {
    if (original.size() > kMaxFileSize) return std::nullopt;
    std::string_view all = withoutBom(original);
    // Only a file whose first line ends in "\r\n" was saved with them; elsewhere a '\r' is text.
    const std::string plain = all.substr(0, std::strlen(kHeader) + 1) == "pebbletown-settings 1\r\n"
                                  ? withPlainLineEnds(all)
                                  : std::string();
    if (!plain.empty()) all = plain;
    if (all.substr(0, std::strlen(kHeader)) != kHeader) return std::nullopt;
    Read out;
    std::size_t at = std::strlen(kHeader);
    while (at < all.size()) {
        const std::size_t nl = all.find('\n', at);
        if (nl == std::string_view::npos) return std::nullopt;  // cut off mid-line
        const std::string_view line = all.substr(at, nl - at);
        if (line.substr(0, 4) == "end ") {
            if (nl + 1 != all.size()) return std::nullopt;  // text after the end line
            const std::string expected = std::to_string(out.values.size()) + " " + hex8(crcOf(all.substr(0, at)));
            out.endLineMatches = line.substr(4) == expected;
            return out;
        }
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

void Settings::open(const std::string& absolutePath, Access access, KnownKeys known) {
    path_ = absolutePath;
    known_ = std::move(known);
    values_.clear();
    used_.clear();
    reported_.clear();
    unsaved_.clear();
    dirty_ = false;
    corruptOnDisk_ = false;
    readOnly_ = access == Access::ReadOnly;

    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) {
        if (errno != ENOENT) log("Settings: cannot stat '%s': %s", path_.c_str(), std::strerror(errno));
        return;  // first run, or the file removed to start afresh: defaults
    }
    std::string why;
    std::optional<Read> parsed;
    if (auto text = Files::readFile(path_, kMaxFileSize, &why); !text) {
        why = "unreadable (" + why + ")";
    } else if (!(parsed = read(*text))) {
        why = text->empty() ? "empty" : "corrupt or truncated";
    } else if (!parsed->endLineMatches) {
        if (auto damage = damageIn(parsed->values)) {
            why = "damaged (its checksum does not match and " + *damage + ")";
            parsed.reset();
        }
    }
    if (parsed) {
        values_ = std::move(parsed->values);
        if (!parsed->endLineMatches)
            log("Settings: '%s' was changed by hand (its checksum does not match); using its values", path_.c_str());
        return;
    }
    corruptOnDisk_ = true;
    if (!useBackup()) log("Settings: '%s' is %s; using defaults", path_.c_str(), why.c_str());
    else log("Settings: '%s' is %s; using the last good copy '%s%s'", path_.c_str(), why.c_str(), path_.c_str(), kBackupSuffix);
    if (!readOnly_) keepCorruptFileAside();
}

// What makes a file whose checksum does not match more likely damaged than edited: a key one letter
// away from one the program reads, or a known key holding a value not of its kind.
std::optional<std::string> Settings::damageIn(const std::map<std::string, std::string>& values) const {
    for (const auto& [key, value] : values) {
        const auto known = known_.find(key);
        if (known == known_.end()) {
            for (const auto& [name, kind] : known_) {
                if (oneEditApart(key, name)) return "its key '" + key + "' looks like a damaged '" + name + "'";
            }
            continue;
        }
        const bool isFlag = value == "true" || value == "false";
        if (!isFlag && !parseInt(value)) return "'" + key + "' holds '" + value.substr(0, 40) + "'";
    }
    return std::nullopt;
}

// Takes the values of the last file this program wrote, when it is whole. They are written back at
// the next flush.
bool Settings::useBackup() {
    const std::string backup = path_ + kBackupSuffix;
    if (!isPlainFile(backup)) return false;
    auto text = Files::readFile(backup, kMaxFileSize);
    auto values = text ? parse(*text) : std::nullopt;
    if (!values) {
        log("Settings: the copy '%s' is not whole either", backup.c_str());
        return false;
    }
    values_ = std::move(*values);
    dirty_ = !readOnly_;
    return true;
}

// Moves the bad file to "<path>.corrupt", after moving the entries kept from earlier bad files one
// number up (the oldest goes), so that it survives for inspection and a later flush cannot destroy it.
// Entries of any kind move as they are (a rename never follows a link); one that can be neither moved
// nor removed stays where it is, and the bad file takes the first free name. Until this succeeds,
// flush() leaves the file alone.
bool Settings::keepCorruptFileAside() {
    if (!Files::existsAsAnything(path_)) {  // gone already: nothing left to protect
        corruptOnDisk_ = false;
        return true;
    }
    removeEntry(asideName(path_, kKeptBadFiles - 1));
    for (int n = kKeptBadFiles - 2; n >= 0; --n) {
        const std::string from = asideName(path_, n), to = asideName(path_, n + 1);
        if (Files::existsAsAnything(from) && !Files::existsAsAnything(to)) std::rename(from.c_str(), to.c_str());
    }
    for (int n = 0; n < kAsideNames; ++n) {
        const std::string aside = asideName(path_, n);
        if (Files::existsAsAnything(aside)) continue;
        if (std::rename(path_.c_str(), aside.c_str()) != 0) break;
        log("Settings: bad settings file kept as '%s'", aside.c_str());
        corruptOnDisk_ = false;
        return true;
    }
    const int err = errno;
    // Something that is not a plain file (a link, a FIFO, a directory) holds none of the progress.
    if (!isPlainFile(path_) && removeEntry(path_)) {
        log("Settings: removed '%s', which was not a file, to write the settings again", path_.c_str());
        corruptOnDisk_ = false;
        return true;
    }
    log("Settings: cannot keep '%s' aside: %s", path_.c_str(), std::strerror(err));
    return false;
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
    if (dirty_) {
        auto unsaved = [this](std::string why) {
            log("Settings: %s; values kept in memory", why.c_str());
            unsaved_ = std::move(why);
            return false;
        };
        if (path_.empty()) return unsaved("flush without a settings file");
        if (readOnly_) return unsaved("cannot write '" + path_ + "': this game only reads its data folder");
        if (corruptOnDisk_ && !keepCorruptFileAside()) return unsaved("not replacing '" + path_ + "'");
        const auto text = textToWrite();
        if (!text) {
            unsaved_ = "the settings do not fit in '" + path_ + "'";  // logged by textToWrite()
            return false;
        }
        std::string error;
        if (!replaceFileAtomically(path_, text->data(), text->size(), &error))
            return unsaved("cannot write '" + path_ + "': " + error);
        // The copy read when the file itself is found damaged. The file is whole by now, so a failure
        // here costs only that copy.
        if (!replaceFileAtomically(path_ + kBackupSuffix, text->data(), text->size(), &error))
            log("Settings: cannot write the copy '%s%s': %s", path_.c_str(), kBackupSuffix, error.c_str());
        dirty_ = false;
        unsaved_.clear();
    }
    if (sink_) {
        for (const auto& [k, v] : values_) sink_("flush", k, v);
    }
    return true;
}

}  // namespace engine
