#include "engine/render/PictureWriter.h"

#include "engine/render/Png.h"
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

void PictureWriter::write(std::string absolutePath, Image pixels) {
    if (!worker_.joinable()) {
        Finished f = run(Job{std::move(absolutePath), std::move(pixels)});
        std::lock_guard lock(mutex_);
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
        Finished f = run(job);
        job = Job{};  // the pixels go before the next job's arrive
        lock.lock();
        running_.clear();
        finished_.push_back(std::move(f));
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

bool PictureWriter::busy() const {
    std::lock_guard lock(mutex_);
    return !queue_.empty() || !running_.empty();
}

}  // namespace engine
