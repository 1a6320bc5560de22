#include "engine/storage/Settings.h"

#include <libdeflate.h>
#include <sys/stat.h>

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
constexpr std::size_t kMaxFileSize = 64 * 1024;
constexpr std::size_t kMaxKeyLength = 64;

bool validKey(std::string_view k) {
    if (k.empty() || k.size() > kMaxKeyLength) return false;
    for (char c : k) {
        if (c <= ' ' || c > '~' || c == '=') return false;
    }
    return true;
}

std::optional<int> parseInt(std::string_view v) {
    int out = 0;
    const char* end = v.data() + v.size();
    auto [p, ec] = std::from_chars(v.data(), end, out);
    if (ec != std::errc() || p != end || v.empty() || v[0] == '+') return std::nullopt;
    return out;
}

bool validValue(std::string_view v) { return v == "true" || v == "false" || parseInt(v).has_value(); }

uint32_t crcOf(std::string_view text) { return uint32_t(libdeflate_crc32(0, text.data(), text.size())); }

std::string hex8(uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", unsigned(v));
    return buf;
}

}  // namespace

std::string Settings::serialize(const std::map<std::string, std::string>& values) {
    std::string out = kHeader;
    for (const auto& [k, v] : values) out += k + "=" + v + "\n";
    out += "end " + std::to_string(values.size()) + " " + hex8(crcOf(out)) + "\n";
    return out;
}

std::optional<std::map<std::string, std::string>> Settings::parse(const std::string& text) {
    const std::string_view all(text);
    if (all.size() > kMaxFileSize || all.substr(0, std::strlen(kHeader)) != kHeader) return std::nullopt;
    std::map<std::string, std::string> values;
    std::size_t at = std::strlen(kHeader);
    while (at < all.size()) {
        const std::size_t nl = all.find('\n', at);
        if (nl == std::string_view::npos) return std::nullopt;  // cut off mid-line
        const std::string_view line = all.substr(at, nl - at);
        if (line.substr(0, 4) == "end ") {
            const std::string expected = std::to_string(values.size()) + " " + hex8(crcOf(all.substr(0, at)));
            if (line.substr(4) != expected || nl + 1 != all.size()) return std::nullopt;
            return values;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (!validKey(key) || !validValue(value)) return std::nullopt;
        if (!values.emplace(std::string(key), std::string(value)).second) return std::nullopt;
        at = nl + 1;
    }
    return std::nullopt;  // no end line: truncated
}

void Settings::open(const std::string& absolutePath) {
    path_ = absolutePath;
    values_.clear();
    dirty_ = false;
    corruptOnDisk_ = false;

    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        if (errno != ENOENT) log("Settings: cannot stat '%s': %s", path_.c_str(), std::strerror(errno));
        return;  // first run: defaults
    }
    const char* problem = nullptr;
    std::optional<std::map<std::string, std::string>> parsed;
    if (std::size_t(st.st_size) > kMaxFileSize) {
        problem = "too large";
    } else if (auto text = Files::readFile(path_); !text) {
        problem = "unreadable";
    } else if (!(parsed = parse(*text))) {
        problem = text->empty() ? "empty" : "corrupt or truncated";
    }
    if (!problem) {
        values_ = std::move(*parsed);
        return;
    }
    log("Settings: '%s' is %s; using defaults", path_.c_str(), problem);
    corruptOnDisk_ = true;
    keepCorruptFileAside();
}

// Moves the bad file to "<path>.corrupt" so that it survives for inspection and a later flush cannot
// destroy it. Until this succeeds, flush() leaves the file alone.
bool Settings::keepCorruptFileAside() {
    const std::string aside = path_ + ".corrupt";
    if (std::rename(path_.c_str(), aside.c_str()) == 0) {
        log("Settings: bad settings file kept as '%s'", aside.c_str());
    } else if (errno != ENOENT) {  // gone already: nothing left to protect
        log("Settings: cannot keep '%s' aside as '%s': %s", path_.c_str(), aside.c_str(), std::strerror(errno));
        return false;
    }
    corruptOnDisk_ = false;
    return true;
}

int Settings::getInt(const std::string& key, int def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (it->second == "true") return 1;
    if (it->second == "false") return 0;
    return parseInt(it->second).value_or(def);
}

bool Settings::getBool(const std::string& key, bool def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (it->second == "true") return true;
    if (it->second == "false") return false;
    return parseInt(it->second).value_or(def ? 1 : 0) != 0;
}

void Settings::setInt(const std::string& key, int v) { store(key, std::to_string(v)); }
void Settings::setBool(const std::string& key, bool v) { store(key, v ? "true" : "false"); }

void Settings::store(const std::string& key, std::string value) {
    if (!validKey(key)) {
        log("Settings: ignored invalid key '%s'", key.c_str());
        return;
    }
    if (sink_) sink_("set", key, value);
    auto [it, added] = values_.try_emplace(key, value);
    if (!added && it->second == value) return;
    it->second = std::move(value);
    dirty_ = true;
}

bool Settings::flush() {
    if (dirty_) {
        if (path_.empty()) {
            log("Settings: flush without a settings file; values kept in memory");
            return false;
        }
        if (corruptOnDisk_ && !keepCorruptFileAside()) {
            log("Settings: not replacing '%s'; values kept in memory", path_.c_str());
            return false;
        }
        const std::string text = serialize(values_);
        std::string error;
        if (!replaceFileAtomically(path_, text.data(), text.size(), &error)) {
            log("Settings: cannot write '%s': %s; values kept in memory", path_.c_str(), error.c_str());
            return false;
        }
        dirty_ = false;
    }
    if (sink_) {
        for (const auto& [k, v] : values_) sink_("flush", k, v);
    }
    return true;
}

}  // namespace engine
