#pragma once
// Writes pictures as PNG files on a worker thread: the PNG encoding and the atomic file write (temporary
// file, fsync, rename, directory fsync) leave the frame that asked for them. Writes run one after another
// in the order they were asked for, so two writes of one path end with the later picture. The owner
// (the main thread) learns of finished writes through takeFinished() and reports them itself; the worker
// never logs. Without threads (a build that has none) every write happens at once, inside write().
//
// It also reads pictures ahead for the picture store: readAhead() decodes a PNG on the worker, in
// order with the writes (so after any write of that path asked for before), and the pixels of a
// picture it wrote are kept as if read back. takeRead() hands such pixels over once. What is not taken
// goes at the second dropStaleReads() after it was ready or last asked for again (the store calls it at
// each scene switch).
// readAheadShown() goes further for a picture that will be shown smaller than its size: the worker also
// shrinks it to that size and converts it to the draw format, so the main thread only uploads it. A
// write of a path drops what was read ahead of it shown small (it would show the old picture).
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

    void readAhead(std::string absolutePath);
    // The picture of a path read ahead (or just written), waiting for it if need be; nullopt when none
    // was asked for or the worker could not read it (the caller then reads it the usual way).
    std::optional<Image> takeRead(const std::string& absolutePath);
    void readAheadShown(std::string absolutePath, ShownScale scale);
    // The same for a read ahead at a scale; nullopt when none was asked for at that scale, the worker
    // could not read it, or the path was written after it was read.
    std::optional<ShownPicture> takeShown(const std::string& absolutePath, ShownScale scale);
    void dropStaleReads();

private:
    struct Job {
        std::string path;
        Image pixels;
        bool read = false;                    // a read ahead, not a write
        std::optional<ShownScale> shownAt;    // a read ahead made ready to be shown at this scale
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
