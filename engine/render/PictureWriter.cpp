#include "engine/render/PictureWriter.h"

#include "engine/render/Canvas.h"

#include "engine/render/Png.h"
#include "engine/render/PngDecode.h"
#include "engine/storage/Files.h"
#include "engine/storage/AtomicFile.h"

namespace engine {
namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

}  // namespace

PictureWriter::PictureWriter() {
    if (kThreads) worker_ = std::thread([this] { work(); });
}

PictureWriter::~PictureWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

PictureWriter::Finished PictureWriter::run(const Job& job) {
    Finished f{job.path, false, {}};
    const std::vector<uint8_t> bytes = encodePNG(job.pixels);
    if (bytes.empty()) {
        f.error = "cannot encode PNG (" + std::to_string(job.pixels.width) + "x" +
                  std::to_string(job.pixels.height) + ")";
        return f;
    }
    f.ok = replaceFileAtomically(job.path, bytes.data(), bytes.size(), &f.error);
    return f;
}

namespace {

// The worker's own reader: our PNGs only, and no log line (a picture it cannot read is read again by
// the store on the main thread, which says what is wrong with it).
std::optional<Image> readPNG(const std::string& path) {
    const auto bytes = Files::readFile(path, std::size_t(64) << 20, nullptr);
    if (!bytes) return std::nullopt;
    return decodePNG(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
}

}  // namespace

void PictureWriter::write(std::string absolutePath, Image pixels, bool inDrawFormat) {
    if (!worker_.joinable()) {
        if (inDrawFormat) Canvas::toRgba(pixels);
        Finished f = run(Job{absolutePath, pixels, std::nullopt});
        std::lock_guard lock(mutex_);
        if (f.ok) reads_[absolutePath] = Read{std::move(pixels)};
        finished_.push_back(std::move(f));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{std::move(absolutePath), std::move(pixels), std::nullopt, inDrawFormat});
    }
    wake_.notify_one();
}

void PictureWriter::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing left to write
        Job job = std::move(queue_.front());
        queue_.pop_front();
        running_ = job.path;
        lock.unlock();
        if (job.shownAt) {
            readShown(job, lock);
        } else {
            if (job.inDrawFormat) Canvas::toRgba(job.pixels);
            Finished f = run(job);
            lock.lock();
            // What was written is what a reader would get back; what was read of it before is old.
            if (f.ok) reads_[job.path] = Read{std::move(job.pixels)};
            else reads_.erase(job.path);
            std::erase_if(shown_, [&](const auto& entry) { return entry.first.first == job.path; });
            finished_.push_back(std::move(f));
        }
        running_.clear();
        done_.notify_all();
    }
}

// Called unlocked, returns locked. The pixels of a picture just written are shrunk as they are (the
// file holds the same); they stay for a full read while the path counts as pending, so no reader can
// take them meanwhile.
void PictureWriter::readShown(const Job& job, std::unique_lock<std::mutex>& lock) {
    std::optional<Image> written;
    lock.lock();
    if (auto it = reads_.find(job.path); it != reads_.end() && it->second.pixels) written = std::move(it->second.pixels);
    lock.unlock();
    const std::optional<Image> read = written ? std::nullopt : readPNG(job.path);
    const std::optional<Image>& pixels = written ? written : read;
    std::optional<ShownPicture> shown;
    if (pixels) shown = prepareShown(*pixels, *job.shownAt);
    lock.lock();
    if (written) reads_[job.path].pixels = std::move(written);
    shown_[ShownKey{job.path, *job.shownAt}] = Shown{std::move(shown)};
}

bool PictureWriter::pathPendingLocked(const std::string& path) const {
    if (running_ == path) return true;
    for (const Job& j : queue_)
        if (j.path == path) return true;
    return false;
}

void PictureWriter::waitFor(const std::string& absolutePath) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !pathPendingLocked(absolutePath); });
}

std::vector<PictureWriter::Finished> PictureWriter::takeFinished(bool wait) {
    std::unique_lock lock(mutex_);
    if (wait) done_.wait(lock, [this] { return queue_.empty() && running_.empty(); });
    std::vector<Finished> out;
    out.swap(finished_);
    return out;
}

std::optional<Image> PictureWriter::takeRead(const std::string& absolutePath) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !pathPendingLocked(absolutePath); });
    const auto it = reads_.find(absolutePath);
    if (it == reads_.end()) return std::nullopt;
    // Taken out with its map node: GCC 12 at -O2 otherwise warns (wrongly) that the moved-from optional
    // may be used uninitialised, which fails a build with warnings as errors.
    return std::move(reads_.extract(it).mapped().pixels);
}

void PictureWriter::readAheadShown(std::string absolutePath, ShownScale scale) {
    if (!worker_.joinable()) return;  // nothing gained by reading ahead on the same thread
    {
        std::lock_guard lock(mutex_);
        if (const auto it = shown_.find(ShownKey{absolutePath, scale}); it != shown_.end()) {
            it->second.stale = false;  // asked for again: kept as long as a new read would be
            return;
        }
        for (const Job& j : queue_)
            if (j.shownAt == scale && j.path == absolutePath) return;
        queue_.push_back(Job{std::move(absolutePath), {}, scale});
    }
    wake_.notify_one();
}

std::optional<ShownPicture> PictureWriter::takeShown(const std::string& absolutePath, ShownScale scale) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !pathPendingLocked(absolutePath); });
    const auto it = shown_.find(ShownKey{absolutePath, scale});
    if (it == shown_.end()) return std::nullopt;
    return std::move(shown_.extract(it).mapped().picture);
}

PictureWriter::ReadState PictureWriter::readState(const std::string& absolutePath, ShownScale scale) const {
    std::lock_guard lock(mutex_);
    if (pathPendingLocked(absolutePath)) return ReadState::Pending;
    const auto it = shown_.find(ShownKey{absolutePath, scale});
    return it != shown_.end() && it->second.picture ? ReadState::Ready : ReadState::None;
}

namespace {

// Forgets what a second scene switch finds still untaken.
template <typename Map>
void dropStale(Map& reads) {
    for (auto it = reads.begin(); it != reads.end();) {
        if (it->second.stale) {
            it = reads.erase(it);
        } else {
            it->second.stale = true;
            ++it;
        }
    }
}

}  // namespace

void PictureWriter::dropStaleReads() {
    std::lock_guard lock(mutex_);
    dropStale(reads_);
    dropStale(shown_);
}

bool PictureWriter::busy() const {
    std::lock_guard lock(mutex_);
    return !queue_.empty() || !running_.empty();
}

}  // namespace engine
