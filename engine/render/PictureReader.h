#pragma once
// Reads pictures ahead for the picture store on the work queue: readAhead() decodes a PNG on the worker
// (after any write of that path asked for before it), shrinks it to the scale it will be shown at (if
// smaller) and converts it to the draw format, so the main thread only uploads it; take() hands it over.
// A photo the writer has just written is shrunk from the pixels it wrote, not read back from its file,
// and the writer then lets go of them.
//
// A picture read ahead whole (the asset pack's) is handed over once; what is not taken goes at the
// second dropStale() after it was ready or last asked for again (the store calls it at each scene
// switch). A picture read shrunk (the photo wall's photos) stays after it is taken, up to
// kKeptShrunkBytes in all, so the next wall shows it without reading the file again; a write of its
// path makes it old, and forget() drops it.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <condition_variable>
#include <optional>
#include <string>
#include <utility>

#include "engine/render/Texture.h"

namespace engine {

class PhotoWriter;
class WorkQueue;

class PictureReader {
public:
    // Shrunk pictures kept between their scenes: ten photos as the wall shows them on a screen of
    // twice the game's size take about 6.6 MB.
    static constexpr std::size_t kKeptShrunkBytes = std::size_t(8) << 20;

    PictureReader(WorkQueue& queue, PhotoWriter& writer) : queue_(queue), writer_(writer) {}
    // Drops the reads that have not started.
    ~PictureReader();
    PictureReader(const PictureReader&) = delete;
    PictureReader& operator=(const PictureReader&) = delete;

    // A scale of {1, 1}: the whole picture, made ready for drawing. Nothing happens without a worker
    // thread (reading ahead on the same thread gains nothing).
    void readAhead(std::string absolutePath, ShownScale scale);
    // The picture read ahead at that scale, waiting for it if need be; nullopt when none was asked for
    // at that scale, the worker could not read it, or the path was written after it was read.
    std::optional<ShownPicture> take(const std::string& absolutePath, ShownScale scale);
    // Where a read ahead at a scale stands, without waiting: still being read (or a write of the path
    // comes first), ready to be taken, or nothing to take (never asked for, unreadable, taken or gone).
    enum class State { Pending, Ready, None };
    State state(const std::string& absolutePath, ShownScale scale) const;
    void dropStale();
    // Forgets every read of the path (its file changed on disk).
    void forget(const std::string& absolutePath);
    // Blocks until every read asked for has finished.
    void waitForReads();

    // What the worker has done so far: files decoded, and seconds spent reading and shrinking.
    struct Work {
        int decoded = 0;
        int shrunkFromWrites = 0;
        double seconds = 0;
        double shrunkSeconds = 0;  // of it, on pictures read shrunk (the wall's photos)
    };
    Work work() const;

private:
    using Key = std::pair<std::string, ShownScale>;
    struct Entry {
        bool pending = true;
        uint64_t version = 0;  // the path's writes asked for when it was asked for
        std::optional<ShownPicture> picture;
        bool stale = false;  // one dropStale() has seen it (whole pictures only)
        std::list<Key>::iterator age;  // in keptOrder_ (shrunk pictures only)
    };
    static bool kept(const Key& key) { return key.second != ShownScale{}; }
    static std::size_t bytes(const Entry& e) { return e.picture ? e.picture->pixels.pixels.size() : 0; }
    void read(const Key& key, uint64_t version);
    bool currentLocked(const Key& key, const Entry& e) const;
    void forgetLocked(std::map<Key, Entry>::iterator it);
    void keepWithinBudgetLocked();

    WorkQueue& queue_;
    PhotoWriter& writer_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::map<Key, Entry> entries_;
    std::list<Key> keptOrder_;  // shrunk pictures, least recently asked for first
    std::size_t keptBytes_ = 0;
    Work work_;
};

}  // namespace engine
