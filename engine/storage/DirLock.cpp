/*
 * The lock lives on an open descriptor of the lock file, so it lasts until that descriptor is
 * closed. acquire() first drops a lock held from before and stores the descriptor only once
 * flock() has succeeded; held() therefore stays false on each failure path.
 */
#include "engine/storage/DirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

DirLock::Result DirLock::acquire(const std::string& dir, std::string* why) {
    release();
    const std::string path = dir + kFileName;
    // O_CLOEXEC keeps a program started with exec from inheriting the descriptor, and the lock
    // with it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        if (why) *why = std::string("cannot open the lock file: ") + std::strerror(errno);
        return Result::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // a FIFO or a device in its place
        ::close(fd);
        if (why) *why = "the lock file is not a regular file";
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first: close() may change errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::Busy;
        if (why) *why = std::string("cannot lock: ") + std::strerror(err);
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Locked;
}

void DirLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the only descriptor of the file lets go of the lock
    fd_ = -1;
}

}  // namespace engine
