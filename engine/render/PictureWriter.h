#pragma once
// Writes pictures as PNG files on a worker thread: the PNG encoding and the atomic file write (temporary
// file, fsync, rename, directory fsync) leave the frame that asked for them. Writes run one after another
// in the order they were asked for, so two writes of one path end with the later picture. The owner
// (the main thread) learns of finished writes through takeFinished() and reports them itself; the worker
// never logs. Without threads (a build that has none) every write happens at once, inside write().
//
// It also reads pictures ahead for the picture store: readAheadShown() decodes a PNG on the worker, in
// order with the writes (so after any write of that path asked for before), shrinks it to the scale it
// will be shown at (if smaller) and converts it to the draw format, so the main thread only uploads
// it; takeShown() hands it over once. A write of a path drops what was read ahead of it (it would show
// the old picture), and the pixels of a picture it wrote are kept as if read back: takeRead() hands
// those over once. What is not taken goes at the second dropStaleReads() after it was ready or last
// asked for again (the store calls it at each scene switch).
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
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

    // inDrawFormat: the pixels are as a canvas read them (kDrawFormat words), turned into RGBA here.
    void write(std::string absolutePath, Image pixels, bool inDrawFormat = false);
    // Blocks until no write of this path is waiting or running.
    void waitFor(const std::string& absolutePath);
    // The writes finished since the last call, oldest first; with wait, after every write asked for so
    // far has finished.
    std::vector<Finished> takeFinished(bool wait);
    // True while a write is waiting or running.
    bool busy() const;

    // The picture of a path just written, waiting for the write if need be; nullopt when there is none
    // (the caller then reads it the usual way).
    std::optional<Image> takeRead(const std::string& absolutePath);
    // A scale of {1, 1}: the whole picture, made ready for drawing.
    void readAheadShown(std::string absolutePath, ShownScale scale);
    // The picture read ahead at that scale, waiting for it if need be; nullopt when none was asked for
    // at that scale, the worker could not read it, or the path was written after it was read.
    std::optional<ShownPicture> takeShown(const std::string& absolutePath, ShownScale scale);
    // Where a read ahead at a scale stands, without waiting: still being read (or a write of the path
    // comes first), ready to be taken, or nothing to take (never asked for, unreadable, taken or gone).
    enum class ReadState { Pending, Ready, None };
    ReadState readState(const std::string& absolutePath, ShownScale scale) const;
    void dropStaleReads();

private:
    struct Job {
        std::string path;
        Image pixels;
        std::optional<ShownScale> shownAt;    // a read ahead (not a write), made ready to be shown at this scale
        bool inDrawFormat = false;            // pixels to be turned into RGBA first
    };
    struct Read {
        std::optional<Image> pixels;
        bool stale = false;  // one dropStaleReads() has seen it
    };
    struct Shown {
        std::optional<ShownPicture> picture;
        bool stale = false;
    };
    using ShownKey = std::pair<std::string, ShownScale>;
    static Finished run(const Job& job);
    void work();
    void readShown(const Job& job, std::unique_lock<std::mutex>& lock);
    bool pathPendingLocked(const std::string& path) const;

    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Job> queue_;
    std::string running_;  // the path being written, empty when idle
    bool stopping_ = false;
    std::vector<Finished> finished_;
    std::unordered_map<std::string, Read> reads_;
    std::map<ShownKey, Shown> shown_;
    std::thread worker_;
};

}  // namespace engine
