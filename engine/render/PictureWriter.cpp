#include "engine/render/PictureWriter.h"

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

void PictureWriter::write(std::string absolutePath, Image pixels) {
    if (!worker_.joinable()) {
        Finished f = run(Job{absolutePath, pixels});
        std::lock_guard lock(mutex_);
        if (f.ok) reads_[absolutePath] = Read{std::move(pixels)};
        finished_.push_back(std::move(f));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{std::move(absolutePath), std::move(pixels)});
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
        if (job.read) {
            std::optional<Image> pixels = readPNG(job.path);
            lock.lock();
            reads_[job.path] = Read{std::move(pixels)};
        } else {
            Finished f = run(job);
            lock.lock();
            // What was written is what a reader would get back.
            if (f.ok) reads_[job.path] = Read{std::move(job.pixels)};
            else reads_.erase(job.path);
            finished_.push_back(std::move(f));
        }
        running_.clear();
        done_.notify_all();
    }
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

void PictureWriter::readAhead(std::string absolutePath) {
    if (!worker_.joinable()) return;  // nothing gained by reading ahead on the same thread
    {
        std::lock_guard lock(mutex_);
        if (reads_.count(absolutePath) || pathPendingLocked(absolutePath)) return;
        queue_.push_back(Job{std::move(absolutePath), {}, true});
    }
    wake_.notify_one();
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

void PictureWriter::dropStaleReads() {
    std::lock_guard lock(mutex_);
    for (auto it = reads_.begin(); it != reads_.end();) {
        if (it->second.stale) {
            it = reads_.erase(it);
        } else {
            it->second.stale = true;
            ++it;
        }
    }
}

bool PictureWriter::busy() const {
    std::lock_guard lock(mutex_);
    return !queue_.empty() || !running_.empty();
}

}  // namespace engine
