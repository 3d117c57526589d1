/*
 * Runs submitted jobs on worker threads that all pull from the same four queues, and hands each
 * finished job back for its completion on whichever thread calls runCompletions. submit appends a
 * job to its queue under that queue's mutex. workerLoop takes the front job of the lowest-numbered
 * non-empty queue, runs its work, then moves the job into the shared finished list. start must
 * come before submit for work to leave the caller's thread. shutdown clears running under
 * queueMutex[0] so sleeping workers wake, then joins them.
 */
#include "platform/jobSystem.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "os/crash.h"

JobSystem& JobSystem::instance()
{
    static JobSystem pool;
    return pool;
}

JobSystem::~JobSystem()
{
    shutdown();
}

int32_t JobSystem::defaultSecondGroupCount(unsigned hardwareThreads)
{
    // hardware_concurrency may report 0, in which case 4 is assumed, giving 3 workers. With 8
    // threads the result is 7; with 2 or 1 it is 1.
    int32_t h = hardwareThreads == 0 ? 4 : static_cast<int32_t>(hardwareThreads);
    return h - 1 > 1 ? h - 1 : 1;
}

void JobSystem::start(int32_t count0, int32_t count1)
{
    // A second start is ignored. Because started stays true after shutdown, the pool cannot be
    // restarted either.
    if (started.load()) return;
    groupCount[0] = count0 > 0 ? count0 : 2;
    groupCount[1] = count1 > 0 ? count1 : defaultSecondGroupCount(std::thread::hardware_concurrency());
    running.store(true);
    started.store(true);
    for (int group = 0; group < 2; ++group)
        for (int32_t i = 0; i < groupCount[group]; ++i)
            workers[group].emplace_back([this] { workerLoop(); });
}

// A job that throws is logged and still reported finished, so its submitter
// learns of the end through its completion.
static void runGuarded(const std::function<void()>& fn, uint64_t id, const char* what)
{
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        printf("[MAIN] Job %llu: %s threw: %s\n", static_cast<unsigned long long>(id), what, e.what());
    } catch (...) {
        printf("[MAIN] Job %llu: %s threw an unknown exception\n", static_cast<unsigned long long>(id), what);
    }
}

uint64_t JobSystem::submit(int32_t tag, int32_t queue, std::function<void()> work, std::function<void()> completion)
{
    // A refused job returns 0, the same id as an inline run, so only the log line tells the two
    // apart.
    if (queue < 0 || queue >= kQueueCount) {
        printf("[MAIN] Job of tag %d refused: queue %d is not 0 to 3\n", tag, queue);
        return 0;
    }
    // Before start, work and then completion run at once on this thread.
    if (!started.load()) {
        runGuarded(work, 0, "work");
        runGuarded(completion, 0, "completion");
        return 0;
    }
    Job job;
    // Ids start at 1, so 0 never names a queued job.
    job.id = nextId.fetch_add(1);
    job.tag = tag;
    job.queue = queue;
    job.work = std::move(work);
    job.completion = std::move(completion);
    uint64_t id = job.id;
    {
        std::lock_guard lock(queueMutex[queue]);
        queues[queue].push_back(std::move(job));
    }
    return id;
}

bool JobSystem::takeJob(Job& out)
{
    // Queue 0 is checked first. Each mutex is held only while its own queue is examined.
    for (int q = 0; q < kQueueCount; ++q) {
        std::lock_guard lock(queueMutex[q]);
        if (!queues[q].empty()) {
            out = std::move(queues[q].front());
            queues[q].pop_front();
            return true;
        }
    }
    return false;
}

void JobSystem::workerLoop()
{
    oscrash::prepareThread();
    while (running.load()) {
        Job job;
        if (takeJob(job)) {
            runGuarded(job.work, job.id, "work");
            std::lock_guard lock(finishedMutex);
            finished.push_back(std::move(job));
            continue;
        }
        // Idle: rescan every 100 ms; only a stop ends the sleep early.
        std::unique_lock lock(queueMutex[0]);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        // submit never notifies, so a job queued while every worker sleeps waits up to about 100
        // ms.
        idle.wait_until(lock, until, [this] { return !running.load(); });
    }
}

void JobSystem::runCompletions()
{
    std::vector<Job> done;
    {
        std::lock_guard lock(finishedMutex);
        // The swap keeps finishedMutex free while completions run. A completion may therefore
        // submit jobs, whose finishes wait for the next call.
        done.swap(finished);
    }
    for (const Job& job : done)
        runGuarded(job.completion, job.id, "completion");
}

void JobSystem::shutdown()
{
    // Returns when the pool was never started or is already stopped.
    if (!running.load()) return;
    {
        // Cleared under the mutex the workers sleep with, so none misses it.
        std::lock_guard lock(queueMutex[0]);
        running.store(false);
    }
    idle.notify_all();
    for (auto& group : workers)
        for (std::thread& t : group)
            if (t.joinable()) t.join();
    for (int q = 0; q < kQueueCount; ++q) {
        std::lock_guard lock(queueMutex[q]);
        // Jobs still queued are dropped, and their completions never run.
        queues[q].clear();
    }
    workers[0].clear();
    workers[1].clear();
}
