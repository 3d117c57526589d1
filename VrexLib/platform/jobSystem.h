#pragma once
// The engine's thread pool. A job's work runs on a worker; its completion runs
// later on the game thread (runCompletions, once a frame), so completions may
// touch engine state without locks.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class JobSystem {
public:
    struct Job {
        uint64_t id = 0;
        int32_t tag = 0;     // submitter's kind: 5 voice pages, 2 pictures
        int32_t queue = 0;   // 0..3, 0 is taken first
        std::function<void()> work;
        std::function<void()> completion;
    };

    static constexpr int kQueueCount = 4;

    static JobSystem& instance();

    // Starts the two worker groups once. A count of 0 or less picks the default:
    // 2 for group 0, one fewer than the hardware threads (at least 1) for group 1.
    void start(int32_t count0, int32_t count1);

    // Returns the job's id; 0 when the pool was never started (the job then ran
    // at once on the caller's thread) or when the queue index is not 0..3 (the
    // job is refused with a log line and nothing runs).
    uint64_t submit(int32_t tag, int32_t queue, std::function<void()> work, std::function<void()> completion);

    // Game thread: runs the completions of all finished jobs, in finishing order.
    void runCompletions();

    // Stops and joins the workers; queued jobs are dropped. Only once.
    void shutdown();

    bool isStarted() const { return started.load(); }
    // Workers take jobs: started and not yet shut down.
    bool isRunning() const { return running.load(); }
    int32_t workerCount(int group) const { return groupCount[group]; }

    // Worker count of group 1 for a machine reporting this many hardware threads.
    static int32_t defaultSecondGroupCount(unsigned hardwareThreads);

    JobSystem() = default;
    ~JobSystem();
    JobSystem(const JobSystem&) = delete;
    JobSystem& operator=(const JobSystem&) = delete;

private:
    void workerLoop();
    bool takeJob(Job& out);

    std::atomic<bool> running{false};
    std::atomic<bool> started{false};
    std::atomic<uint64_t> nextId{1};
    int32_t groupCount[2] = {0, 0};
    std::deque<Job> queues[kQueueCount];
    std::mutex queueMutex[kQueueCount];
    std::condition_variable idle;   // waited on with queueMutex[0]
    std::vector<Job> finished;
    std::mutex finishedMutex;
    std::vector<std::thread> workers[2];
};
