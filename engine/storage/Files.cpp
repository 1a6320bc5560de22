/*
 * Turns the paths the game asks for into absolute ones, reads files under a size cap, and settles
 * where this run may write. setWritableDir() takes the directory's lock; when it cannot,
 * becomeReader() gives the run a temporary photo folder instead. resolve() then admits absolute
 * paths only under those two folders. The event sink and its root are shared by all Files objects,
 * so the static remove() can report through them.
 */
#include "engine/storage/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/AtomicFile.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Run-wide: where reported changes must lie, and who hears about them.
std::string& reportRoot() {
    // Built on the first call, so no use of it depends on the order in which globals are
    // initialised.
    static std::string root;
    return root;
}
Files::EventSink& eventSink() {
    static Files::EventSink sink;
    return sink;
}

// An empty dir becomes "./" first; adding only the slash would turn it into "/", the root of the
// file system.
std::string withSlash(std::string dir) {
    if (dir.empty()) dir = "./";
    if (dir.back() != '/') dir += '/';
    return dir;
}

// Absolute, with "." and ".." folded, and a trailing slash for directories.
std::string normalDir(const std::string& dir) {
    // lexically_normal() works on the text alone, so links stay as written: "/data/a/../b" gives
    // "/data/b/". reportChange() normalises the same way, which lets it compare prefixes.
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(dir), ec);
    if (ec) p = fs::path(dir);
    return withSlash(p.lexically_normal().string());
}

// Compares whole components between slashes: "a/../b" and "a/.." are caught, "a..b/c" is not.
bool hasDotDot(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

// Works as a test for "inside this folder" only because the folders passed in end with '/':
// "/data/town/" does not match "/data/town2/x".
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void Files::setAssetRoot(std::string dir) { assetRoot_ = withSlash(std::move(dir)); }

void Files::setWritableDir(std::string dir) {
    dropRunPhotoDir();
    // acquire() releases too, but a failure to create the directory returns before reaching it and
    // would leave the old directory locked.
    lock_.release();
    reader_ = false;
    readerNote_.clear();
    writable_ = normalDir(dir);
    reportRoot() = writable_;
    std::error_code ec;
    fs::create_directories(writable_, ec);
    if (ec) {
        log("Files: cannot create writable directory '%s': %s", writable_.c_str(), ec.message().c_str());
        return becomeReader("cannot make the data folder " + writable_);
    }
    std::string why;
    switch (lock_.acquire(writable_, &why)) {
    // The only case that goes on to the cleanup below, which needs the lock: without it a
    // temporary file may be another game's write in progress.
    case DirLock::Result::Locked: break;
    case DirLock::Result::Busy:
        log("Files: another game is running on '%s'; this one keeps its settings in memory only",
            writable_.c_str());
        return becomeReader("another game is using " + writable_);
    case DirLock::Result::Failed:
        log("Files: cannot lock '%s' (%s); this game keeps its settings in memory only", writable_.c_str(),
            why.c_str());
        return becomeReader("cannot lock " + writable_ + DirLock::kFileName);
    }
    // A run killed in the middle of saving a photo or the settings leaves its temporary file behind.
    if (const int n = removeInterruptedTemporaries(writable_); n > 0)
        log("Files: removed %d temporary file(s) of interrupted writes in '%s'", n, writable_.c_str());
}

// Writing without the lock could undo another game's progress or photos, so this game writes nothing
// shared: its settings stay in memory (the caller opens them read-only) and its photos go to a
// folder of this run's own.
void Files::becomeReader(std::string note) {
    reader_ = true;
    readerNote_ = std::move(note);
    std::error_code ec;
    std::string tmpl = (fs::temp_directory_path(ec) / "pebbletown-photos-XXXXXX").string();
    // mkdtemp() fills in the six X inside tmpl itself, so tmpl then names the new folder. On
    // failure photoDir_ stays empty, as dropRunPhotoDir() left it.
    if (ec || !::mkdtemp(tmpl.data())) {
        log("Files: no folder for this run's photos (%s); they are not kept", std::strerror(errno));
        return;
    }
    photoDir_ = withSlash(tmpl);
}

void Files::dropRunPhotoDir() {
    // photoDir_ only ever names a folder made by becomeReader(), so remove_all() is not aimed at
    // the shared writable directory. Clearing it makes a second call, such as the destructor's, do
    // nothing.
    if (photoDir_.empty()) return;
    std::error_code ec;
    fs::remove_all(photoDir_, ec);
    photoDir_.clear();
}

std::string Files::defaultWritableDir() {
    // The XDG rules: a path that is not absolute is invalid and is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        if (*xdg == '/') return withSlash(xdg) + "pebbletown/";
        log("Files: XDG_DATA_HOME '%s' is not an absolute path; ignored", xdg);
    }
    if (const char* home = std::getenv("HOME"); home && *home) return withSlash(home) + ".local/share/pebbletown/";
    return "./pebbletown/";
}

std::optional<std::string> Files::resolve(const std::string& path) const {
    // Must come before the prefix test below: writable_ followed by "../x" starts with writable_
    // yet lies outside it.
    if (path.empty() || hasDotDot(path)) {
        log("Files: refused path '%s'", path.c_str());
        return std::nullopt;
    }
    if (path.front() == '/') {
        // The only absolute paths the game may use are those it built from the writable directory or
        // its own photo folder.
        if (startsWith(path, writable_) || (!photoDir_.empty() && startsWith(path, photoDir_))) return path;
        log("Files: refused path '%s'", path.c_str());
        return std::nullopt;
    }
    // Assets win: when both folders hold the name, the written file is not seen through a relative
    // path.
    std::string asset = assetRoot_ + path;
    if (exists(asset)) return asset;
    std::string written = writable_ + path;
    if (exists(written)) return written;
    return asset;  // missing: the caller's load fails and logs the path
}

std::optional<std::string> Files::readText(const std::string& path, std::size_t maxBytes) const {
    auto abs = resolve(path);
    if (!abs) return std::nullopt;
    std::string why;
    auto text = readFile(*abs, maxBytes, &why);
    if (!text) log("Files: cannot read '%s': %s", abs->c_str(), why.c_str());
    return text;
}

// stat() follows links, so a link to a regular file counts.
bool Files::exists(const std::string& absolutePath) {
    struct stat st {};
    return ::stat(absolutePath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// lstat() looks at the entry itself, so even a link whose target is gone counts.
bool Files::existsAsAnything(const std::string& absolutePath) {
    struct stat st {};
    return ::lstat(absolutePath.c_str(), &st) == 0;
}

bool Files::remove(const std::string& absolutePath) {
    if (std::remove(absolutePath.c_str()) != 0) return false;
    // Reported only after success, so the sink does not hear of removals that failed.
    reportChange("remove", absolutePath);
    return true;
}

int Files::openRegularFile(const std::string& absolutePath, long long* size, std::string* why) {
    auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return -1;
    };
    const int fd = ::open(absolutePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    // Asks the descriptor, not the path, so the file checked is the one read even if the path is
    // replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    if (size) *size = static_cast<long long>(st.st_size);
    return fd;
}

std::optional<std::string> Files::readFile(const std::string& absolutePath, std::size_t maxBytes, std::string* why) {
    long long size = 0;
    const int fd = openRegularFile(absolutePath, &size, why);
    if (fd < 0) return std::nullopt;
    // Closes the descriptor on each error from here on. A strerror(errno) argument is evaluated
    // before the call, so close() cannot spoil the reason.
    auto fail = [&](std::string reason) -> std::optional<std::string> {
        ::close(fd);
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (size < 0 || static_cast<unsigned long long>(size) > maxBytes)
        return fail("larger than " + std::to_string(maxBytes) + " bytes");
    // Read one byte past the size the file had: a file that grows meanwhile still stops at the cap.
    std::string out(std::size_t(size) + 1, '\0');
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::strerror(errno));
        // End of file, perhaps earlier than the size promised; the final resize trims the buffer
        // to what came.
        if (n == 0) break;
        got += std::size_t(n);
        if (got > maxBytes) return fail("larger than " + std::to_string(maxBytes) + " bytes");
        // Full means the file grew. With maxBytes 100 and a file of 40 bytes at opening, the
        // buffer goes 41, 82, 101; the 101st byte then fails the cap test above.
        if (got == out.size() && out.size() <= maxBytes) out.resize(std::min(out.size() * 2, maxBytes + 1));
    }
    ::close(fd);
    out.resize(got);
    return out;
}

void Files::setEventSink(EventSink sink) { eventSink() = std::move(sink); }

void Files::reportChange(const std::string& op, const std::string& absolutePath) {
    const std::string& root = reportRoot();
    // An empty root, before any setWritableDir(), would be a prefix of every path.
    if (!eventSink() || root.empty()) return;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(absolutePath), ec);
    if (ec) return;
    const std::string full = p.lexically_normal().string();
    if (!startsWith(full, root)) return;
    // root ends with '/', so the rest is relative: "/data/town/a.png" under "/data/town/" is
    // reported as "a.png".
    eventSink()(op, full.substr(root.size()));
}

}  // namespace engine
