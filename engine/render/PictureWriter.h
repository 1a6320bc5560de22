#pragma once
// Writes pictures as PNG files on a worker thread: the PNG encoding and the atomic file write (temporary
// file, fsync, rename, directory fsync) leave the frame that asked for them. Writes run one after another
// in the order they were asked for, so two writes of one path end with the later picture. The owner
// (the main thread) learns of finished writes through takeFinished() and reports them itself; the worker
// never logs. Without threads (a build that has none) every write happens at once, inside write().
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

class PictureWriter {
public:
    struct Finished {
        std::string path;
        bool ok = false;
        std::string error;  // why it failed
    };

    PictureWriter();
    // Finishes every write asked for, then stops the worker.
    ~PictureWriter();
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;

    void write(std::string absolutePath, Image pixels);
    // Blocks until no write of this path is waiting or running.
    void waitFor(const std::string& absolutePath);
    // The writes finished since the last call, oldest first; with wait, after every write asked for so
    // far has finished.
    std::vector<Finished> takeFinished(bool wait);
    // True while a write is waiting or running.
    bool busy() const;

private:
    struct Job {
        std::string path;
        Image pixels;
    };
    static Finished run(const Job& job);
    void work();
    bool pathPendingLocked(const std::string& path) const;

    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Job> queue_;
    std::string running_;  // the path being written, empty when idle
    bool stopping_ = false;
    std::vector<Finished> finished_;
    std::thread worker_;
};

}  // namespace engine
