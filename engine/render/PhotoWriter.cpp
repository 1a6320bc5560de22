/*
 * Encodes pictures as PNG and writes them to disk in jobs on a work queue, and keeps the written
 * pixels for readers. write() counts the path as pending and posts a job; the job converts,
 * encodes and saves, then finished() records the outcome and wakes waiters. One mutex guards the
 * maps, the result list and the totals that callers and jobs share. A path's presence in pending_
 * is what all the waiting rests on.
 */
#include "engine/render/PhotoWriter.h"

#include <chrono>

#include "engine/render/Canvas.h"
#include "engine/render/Png.h"
#include "engine/render/WorkQueue.h"
#include "engine/storage/AtomicFile.h"

namespace engine {

// Queued jobs hold a raw pointer to this object, so they must be over before its members go.
PhotoWriter::~PhotoWriter() { queue_.finish(this); }

PhotoWriter::Finished PhotoWriter::run(const std::string& path, const Image& pixels) {
    Finished f{path, false, {}};
    const std::vector<uint8_t> bytes = encodePNG(pixels);
    // An empty result means the encoding failed; returning here leaves the file at the path
    // untouched.
    if (bytes.empty()) {
        f.error = "cannot encode PNG (" + std::to_string(pixels.width) + "x" + std::to_string(pixels.height) + ")";
        return f;
    }
    f.ok = replaceFileAtomically(path, bytes.data(), bytes.size(), &f.error);
    return f;
}

void PhotoWriter::write(std::string absolutePath, Image pixels, bool inDrawFormat) {
    {
        std::lock_guard lock(mutex_);
        // Counted before the job is posted, so a waitFor() right after write() does wait, and
        // finished() finds the count it lowers.
        ++pending_[absolutePath];
        ++asked_[absolutePath];
    }
    // The job owns its pixels: std::function needs a copyable callable, so they travel in a shared_ptr.
    auto job = std::make_shared<std::pair<std::string, Image>>(std::move(absolutePath), std::move(pixels));
    queue_.post(
        this,
        [this, job, inDrawFormat] {
            const auto start = std::chrono::steady_clock::now();
            // Converted in place before encoding, so the pixels kept for readers are RGBA as well.
            if (inDrawFormat) Canvas::toRgba(job->second);
            Finished f = run(job->first, job->second);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            finished(std::move(job->first), std::move(job->second), std::move(f), seconds);
        },
        WorkQueue::Priority::Urgent);
}

void PhotoWriter::finished(std::string path, Image pixels, Finished f, double seconds) {
    // All of the bookkeeping happens under one lock: whoever sees the path gone from pending_ also
    // finds its pixels and its result.
    std::lock_guard lock(mutex_);
    ++work_.written;
    work_.seconds += seconds;
    // What was written is what a reader would get back.
    if (f.ok) written_[path] = Written{std::make_shared<Image>(std::move(pixels))};
    else written_.erase(path);
    // Two writes of one path count 2; the first to finish leaves 1, and the entry goes only at 0,
    // because waiters test for its absence.
    if (--pending_[path] == 0) pending_.erase(path);
    finished_.push_back(std::move(f));
    // Waiters may be waiting for different paths, so each has to wake and check its own.
    done_.notify_all();
}

void PhotoWriter::waitFor(const std::string& absolutePath) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return pending_.count(absolutePath) == 0; });
}

std::vector<PhotoWriter::Finished> PhotoWriter::takeFinished(bool wait) {
    std::unique_lock lock(mutex_);
    if (wait) done_.wait(lock, [this] { return pending_.empty(); });
    std::vector<Finished> out;
    out.swap(finished_);
    return out;
}

bool PhotoWriter::busy() const {
    std::lock_guard lock(mutex_);
    return !pending_.empty();
}

bool PhotoWriter::pending(const std::string& absolutePath) const {
    std::lock_guard lock(mutex_);
    return pending_.count(absolutePath) != 0;
}

uint64_t PhotoWriter::asked(const std::string& absolutePath) const {
    std::lock_guard lock(mutex_);
    const auto it = asked_.find(absolutePath);
    return it == asked_.end() ? 0 : it->second;
}

std::optional<Image> PhotoWriter::takeRead(const std::string& absolutePath) {
    std::unique_lock lock(mutex_);
    // The lock is held again when the wait ends and kept through the lookup, so no other write can
    // change the entry in between.
    done_.wait(lock, [&] { return pending_.count(absolutePath) == 0; });
    const auto it = written_.find(absolutePath);
    if (it == written_.end()) return std::nullopt;
    std::shared_ptr<Image> pixels = std::move(it->second.pixels);
    written_.erase(it);
    // The reader may be shrinking a photo from these very pixels: then it gets a copy.
    if (pixels.use_count() > 1) return *pixels;
    // With the entry erased under the lock, written() can hand out no further share, so a count of
    // 1 lets the pixels be moved out.
    return std::move(*pixels);
}

std::shared_ptr<const Image> PhotoWriter::written(const std::string& absolutePath) const {
    std::lock_guard lock(mutex_);
    const auto it = written_.find(absolutePath);
    return it == written_.end() ? nullptr : it->second.pixels;
}

void PhotoWriter::dropWritten(const std::string& absolutePath, const Image* pixels) {
    std::lock_guard lock(mutex_);
    const auto it = written_.find(absolutePath);
    // Comparing the pointer spares the pixels of a later write to the same path, which live in
    // another Image.
    if (it != written_.end() && it->second.pixels.get() == pixels) written_.erase(it);
}

void PhotoWriter::dropStaleReads() {
    std::lock_guard lock(mutex_);
    for (auto it = written_.begin(); it != written_.end();) {
        // The first call marks an entry and the second erases it; a new write of the path replaces
        // the entry and starts it unmarked.
        if (it->second.stale) {
            it = written_.erase(it);
        } else {
            it->second.stale = true;
            ++it;
        }
    }
}

}  // namespace engine

namespace engine {

PhotoWriter::Work PhotoWriter::work() const {
    std::lock_guard lock(mutex_);
    return work_;
}

}  // namespace engine
