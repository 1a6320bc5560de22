#pragma once
// An exclusive lock on a directory, held through flock() on a lock file inside it for as long as the
// object lives. Two games on one data directory would otherwise write back each other's stale
// progress and delete each other's temporary files.
#include <string>

namespace engine {

class DirLock {
public:
    static constexpr const char* kFileName = "pebbletown.lock";

    DirLock() = default;
    ~DirLock() { release(); }
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;

    enum class Result { Locked, Busy, Failed };
    // Takes the lock on dir (which must end with '/') without waiting. Busy when another process (or
    // another DirLock) holds it; Failed, with the reason in *why, when the lock file cannot be made or
    // opened (a directory or a link in its place, a file of another user) or is not a regular file.
    // Either way the lock is not held, and the caller must not write in dir.
    Result acquire(const std::string& dir, std::string* why);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace engine
