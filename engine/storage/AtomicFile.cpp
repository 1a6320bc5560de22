#include "engine/storage/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace engine {
namespace {

std::string parentDir(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

// "<name>.png.tmp", "<name>.txt.tmp" or "<name>.bak.tmp" and the six letters or digits that mkstemp
// put in place of "XXXXXX": the temporaries of the pictures, the settings file and its copy the engine
// writes. Other names are left alone, in case the writable directory is shared with other files.
bool isTemporaryName(const std::string& name) {
    constexpr std::size_t kTail = 4 + 6;
    if (name.size() <= kTail + 4 || name.compare(name.size() - kTail, 4, ".tmp") != 0) return false;
    const std::string target = name.substr(name.size() - kTail - 4, 4);
    if (target != ".png" && target != ".txt" && target != ".bak") return false;
    for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

void syncDir(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: some file systems refuse to sync a directory
    ::close(fd);
}

}  // namespace

bool replaceFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    std::vector<char> tmp(path.begin(), path.end());
    const char suffix[] = ".tmpXXXXXX";  // isTemporaryName() knows this shape
    tmp.insert(tmp.end(), suffix, suffix + sizeof suffix);  // includes the terminating 0
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return fail("cannot create temporary file");
    ::fchmod(fd, 0644);
    bool ok = writeAll(fd, static_cast<const unsigned char*>(data), size) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.data());
        errno = err;
        return fail("cannot write temporary file");
    }
    if (::rename(tmp.data(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.data());
        errno = e;
        return fail("cannot rename temporary file");
    }
    syncDir(parentDir(path));
    return true;
}

int removeInterruptedTemporaries(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    int removed = 0;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        struct stat st {};
        if (!isTemporaryName(name) || ::lstat((prefix + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink((prefix + name).c_str()) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

}  // namespace engine
