#include "engine/render/PictureReader.h"

#include <chrono>
#include <memory>

#include "engine/render/PhotoWriter.h"
#include "engine/render/PngDecode.h"
#include "engine/render/WorkQueue.h"
#include "engine/storage/Files.h"

namespace engine {
namespace {

// The worker's own reader: our PNGs only, and no log line (a picture it cannot read is read again by
// the store on the main thread, which says what is wrong with it).
std::optional<Image> readPNG(const std::string& path) {
    const auto bytes = Files::readFile(path, std::size_t(64) << 20, nullptr);
    if (!bytes) return std::nullopt;
    return decodePNG(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
}

}  // namespace

PictureReader::~PictureReader() { queue_.cancel(this); }

void PictureReader::readAhead(std::string absolutePath, ShownScale scale) {
    if (!queue_.runsLater()) return;
    Key key{std::move(absolutePath), scale};
    const uint64_t version = writer_.asked(key.first);
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it != entries_.end() && it->second.version == version) {
            // Asked for again: kept as long as a new read would be.
            it->second.stale = false;
            if (kept(key)) keptOrder_.splice(keptOrder_.end(), keptOrder_, it->second.age);
            return;
        }
        if (it == entries_.end()) {
            it = entries_.emplace(key, Entry{}).first;
            if (kept(key)) it->second.age = keptOrder_.insert(keptOrder_.end(), key);
        }
        // New, or made old by a write: read (again).
        keptBytes_ -= kept(key) ? bytes(it->second) : 0;
        it->second.picture.reset();
        it->second.pending = true;
        it->second.stale = false;
        it->second.version = version;
    }
    queue_.post(this, [this, key, version] { read(key, version); });
}

void PictureReader::read(const Key& key, uint64_t version) {
    if (!queue_.threaded()) {
        // Run in a frame's spare time: nothing to do for a picture taken or dropped meanwhile.
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(key);
        if (it == entries_.end() || it->second.version != version || !it->second.pending) return;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::shared_ptr<const Image> written = writer_.written(key.first);
    std::optional<Image> decoded = written ? std::nullopt : readPNG(key.first);
    std::optional<ShownPicture> shown;
    if (written) {
        shown = prepareShown(*written, key.second);
        // The wall's photo is shown shrunk: the written pixels are not needed again.
        if (kept(key)) writer_.dropWritten(key.first, written.get());
    }
    else if (decoded) shown = prepareShown(std::move(*decoded), key.second);  // turned in place: one copy
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::lock_guard lock(mutex_);
    work_.seconds += seconds;
    if (kept(key)) work_.shrunkSeconds += seconds;
    ++(written ? work_.shrunkFromWrites : work_.decoded);
    const auto it = entries_.find(key);
    if (it == entries_.end() || it->second.version != version) return;  // asked for again since
    it->second.picture = std::move(shown);
    it->second.pending = false;
    if (kept(key)) {
        keptBytes_ += bytes(it->second);
        keepWithinBudgetLocked();
    }
    done_.notify_all();
}

bool PictureReader::currentLocked(const Key& key, const Entry& e) const {
    return !e.pending && e.version == writer_.asked(key.first);
}

void PictureReader::forgetLocked(std::map<Key, Entry>::iterator it) {
    if (kept(it->first)) {
        keptBytes_ -= bytes(it->second);
        keptOrder_.erase(it->second.age);
    }
    entries_.erase(it);
}

void PictureReader::keepWithinBudgetLocked() {
    for (auto age = keptOrder_.begin(); keptBytes_ > kKeptShrunkBytes && age != keptOrder_.end();) {
        const auto it = entries_.find(*age++);
        if (!it->second.pending) forgetLocked(it);
    }
}

std::optional<ShownPicture> PictureReader::take(const std::string& absolutePath, ShownScale scale) {
    writer_.waitFor(absolutePath);
    const Key key{absolutePath, scale};
    std::unique_lock lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    if (!queue_.threaded() && it->second.pending) {
        // Not read yet, and no thread to wait for: the caller reads it itself, the waiting read is skipped.
        forgetLocked(it);
        return std::nullopt;
    }
    done_.wait(lock, [&] {
        it = entries_.find(key);
        return it == entries_.end() || !it->second.pending;
    });
    if (it == entries_.end()) return std::nullopt;
    if (!currentLocked(key, it->second) || !it->second.picture) {
        forgetLocked(it);
        return std::nullopt;
    }
    if (kept(key)) {
        keptOrder_.splice(keptOrder_.end(), keptOrder_, it->second.age);
        return it->second.picture;
    }
    std::optional<ShownPicture> picture = std::move(it->second.picture);
    forgetLocked(it);
    return picture;
}

PictureReader::State PictureReader::state(const std::string& absolutePath, ShownScale scale) const {
    if (writer_.pending(absolutePath)) return State::Pending;
    const Key key{absolutePath, scale};
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return State::None;
    if (it->second.pending) return State::Pending;
    return currentLocked(key, it->second) && it->second.picture ? State::Ready : State::None;
}

void PictureReader::dropStale() {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        const auto next = std::next(it);
        Entry& e = it->second;
        if (!e.pending) {
            if (kept(it->first) ? !currentLocked(it->first, e) : e.stale) forgetLocked(it);
            else e.stale = true;
        }
        it = next;
    }
}

void PictureReader::forget(const std::string& absolutePath) {
    std::lock_guard lock(mutex_);
    // A read still running finds its entry gone and drops what it read.
    for (auto it = entries_.lower_bound(Key{absolutePath, ShownScale{-1e30f, -1e30f}});
         it != entries_.end() && it->first.first == absolutePath;)
        forgetLocked(it++);
    done_.notify_all();
}

void PictureReader::waitForReads() { queue_.finish(this); }

PictureReader::Work PictureReader::work() const {
    std::lock_guard lock(mutex_);
    return work_;
}

}  // namespace engine
