#pragma once
// One worker thread that runs jobs one at a time, for the picture writer and reader: because only one
// job runs at once, a job never races another one, only the main thread. Urgent jobs (photo writes,
// which a frame may wait for) run before the ordinary ones still waiting (reads ahead, which nothing
// waits for until it is shown); each kind runs in the order it was posted. Every job names its owner,
// so an owner going away can finish or drop what it posted. Without threads (a build that has none)
// a job runs at once, inside post(); unless the host runs ordinary jobs in its frames' spare time
// (runWhenIdle), where those wait for runWaiting().
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

class WorkQueue {
public:
    using Job = std::function<void()>;
    enum class Priority { Ordinary, Urgent };

    WorkQueue();
    // Runs every job still waiting, then stops the worker.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // False where jobs run on the caller's thread.
    bool threaded() const { return worker_.joinable(); }
    // Without threads: ordinary jobs wait until the host runs them with runWaiting() (urgent ones still
    // run inside post()). A host that calls runWaiting() in its frames' spare time turns this on.
    void runWhenIdle() { idle_ = !threaded(); }
    // Whether ordinary jobs can run later than post() (a worker thread, or runWhenIdle).
    bool runsLater() const { return threaded() || idle_; }
    // With runWhenIdle: runs the oldest ordinary job waiting, if any; true when one ran.
    bool runWaiting();
    void post(const void* owner, Job job, Priority priority = Priority::Ordinary);
    // Waits until no job of the owner waits or runs (runs them, without threads).
    void finish(const void* owner);
    // Drops the owner's jobs that have not started and waits for the one that runs, if any.
    void cancel(const void* owner);

private:
    struct Entry {
        const void* owner;
        Job job;
    };
    void work();
    bool ownsWorkLocked(const void* owner) const;

    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Entry> urgent_, ordinary_;
    const void* running_ = nullptr;  // the owner of the job running, null when idle
    bool stopping_ = false;
    bool idle_ = false;  // runWhenIdle
    std::thread worker_;
};

}  // namespace engine
