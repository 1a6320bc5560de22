/*
 * Runs posted jobs from two queues under one mutex, on a worker thread where the build has
 * threads. The worker sleeps on wake_ until a job or the stop flag arrives; finish() and cancel()
 * sleep on done_, which it signals after each job. Without a worker, the caller's thread runs the
 * jobs and no lock is needed.
 */
#include "engine/render/WorkQueue.h"

#include <algorithm>

namespace engine {
namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

}  // namespace

WorkQueue::WorkQueue() {
    if (kThreads) worker_ = std::thread([this] { work(); });
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot miss it between testing its condition and
        // falling asleep.
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void WorkQueue::post(const void* owner, Job job, Priority priority) {
    if (!threaded()) {
        if (idle_ && priority == Priority::Ordinary) ordinary_.push_back(Entry{owner, std::move(job)});
        else job();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        (priority == Priority::Urgent ? urgent_ : ordinary_).push_back(Entry{owner, std::move(job)});
    }
    wake_.notify_one();
}

void WorkQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !urgent_.empty() || !ordinary_.empty(); });
        // Chosen afresh for each job: with two ordinary jobs waiting, an urgent one posted during
        // the first runs before the second.
        std::deque<Entry>& from = !urgent_.empty() ? urgent_ : ordinary_;
        if (from.empty()) return;  // stopping, and nothing left to run
        Entry next = std::move(from.front());
        from.pop_front();
        // Set under the same lock as the pop, so a waiter finds the job either queued or running,
        // with no gap between.
        running_ = next.owner;
        lock.unlock();
        next.job();
        next.job = nullptr;  // whatever the job holds goes before anyone hears it is done
        lock.lock();
        running_ = nullptr;
        done_.notify_all();
    }
}

bool WorkQueue::ownsWorkLocked(const void* owner) const {
    const auto mine = [owner](const Entry& e) { return e.owner == owner; };
    // The owner must not be null, since an idle queue's null running_ would match it and finish()
    // would keep waiting.
    return running_ == owner || std::any_of(urgent_.begin(), urgent_.end(), mine) ||
           std::any_of(ordinary_.begin(), ordinary_.end(), mine);
}

bool WorkQueue::runWaiting() {
    if (threaded() || ordinary_.empty()) return false;
    Entry next = std::move(ordinary_.front());
    ordinary_.pop_front();
    running_ = next.owner;
    next.job();
    running_ = nullptr;
    return true;
}

void WorkQueue::finish(const void* owner) {
    if (!threaded()) {
        // Nobody else would run them: the owner's jobs now, in order.
        std::deque<Entry> mine;
        // Taken out before running, because a job may post and so change ordinary_ under the
        // iterator.
        for (auto it = ordinary_.begin(); it != ordinary_.end();) {
            if (it->owner == owner) {
                mine.push_back(std::move(*it));
                it = ordinary_.erase(it);
            } else {
                ++it;
            }
        }
        for (Entry& e : mine) e.job();
        return;
    }
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !ownsWorkLocked(owner); });
}

void WorkQueue::cancel(const void* owner) {
    std::unique_lock lock(mutex_);
    for (std::deque<Entry>* lane : {&urgent_, &ordinary_})
        std::erase_if(*lane, [owner](const Entry& e) { return e.owner == owner; });
    done_.wait(lock, [&] { return running_ != owner; });
}

}  // namespace engine
