#pragma once
// Writes photos as PNG files through the work queue, ahead of any read waiting there: the PNG encoding
// and the atomic file write (temporary file, fsync, rename, directory fsync) leave the frame that asked
// for them. Writes run one after another in the order they were asked for, so two writes of one path
// end with the later picture. The owner (the main thread) learns of finished writes through
// takeFinished() and reports them itself; the worker never logs.
//
// The pixels of a picture it wrote are kept as if read back: takeRead() hands them over once, and the
// picture reader shrinks a new photo from them instead of decoding the file. What is not taken goes at
// the second dropStaleReads() after it was written.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

class WorkQueue;

class PhotoWriter {
public:
    struct Finished {
        std::string path;
        bool ok = false;
        std::string error;  // why it failed
    };

    explicit PhotoWriter(WorkQueue& queue) : queue_(queue) {}
    // Finishes every write asked for.
    ~PhotoWriter();
    PhotoWriter(const PhotoWriter&) = delete;
    PhotoWriter& operator=(const PhotoWriter&) = delete;

    // inDrawFormat: the pixels are as a canvas read them (kDrawFormat words), turned into RGBA on the worker.
    void write(std::string absolutePath, Image pixels, bool inDrawFormat = false);
    // Blocks until no write of this path is waiting or running.
    void waitFor(const std::string& absolutePath);
    // The writes finished since the last call, oldest first; with wait, after every write asked for so
    // far has finished (reads waiting on the same queue are not waited for).
    std::vector<Finished> takeFinished(bool wait);
    // True while a write is waiting or running.
    bool busy() const;
    bool pending(const std::string& absolutePath) const;
    // How many writes of the path were asked for so far: what was read of the path at a smaller count is old.
    uint64_t asked(const std::string& absolutePath) const;

    // The picture of a path just written, waiting for the write if need be; nullopt when there is none
    // (the caller then reads it the usual way).
    std::optional<Image> takeRead(const std::string& absolutePath);
    // The same pixels, left in place (the reader's worker job shrinks a photo from them); null when none.
    std::shared_ptr<const Image> written(const std::string& absolutePath) const;
    // Lets go of those pixels (if they are still the path's last write's): what is shown of them is
    // made. A window-sized photo need not stay in memory beside its shrunk copy until two switches.
    void dropWritten(const std::string& absolutePath, const Image* pixels);
    void dropStaleReads();
    // What the worker has done so far: photos written, and seconds spent encoding and writing them.
    struct Work {
        int written = 0;
        double seconds = 0;
    };
    Work work() const;

private:
    struct Written {
        std::shared_ptr<Image> pixels;
        bool stale = false;  // one dropStaleReads() has seen it
    };
    // Encodes and writes; runs on the worker.
    static Finished run(const std::string& path, const Image& pixels);
    void finished(std::string path, Image pixels, Finished f, double seconds);

    WorkQueue& queue_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::unordered_map<std::string, int> pending_;   // writes waiting or running, by path
    std::unordered_map<std::string, uint64_t> asked_;
    std::vector<Finished> finished_;
    std::unordered_map<std::string, Written> written_;
    Work work_;
};

}  // namespace engine
