/*
 * Tests a job system whose work runs on worker threads and whose completions wait in a queue until
 * the caller runs runCompletions. pumpUntil stands in for a game loop and polls that queue with a
 * deadline. The tests cover inline running before start, the size of the default worker groups,
 * increasing ids, the choice of queue, refused queues, work that throws, and shutdown being final.
 */
#include "platform/jobSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Runs completions on this (the "game") thread until pred holds or 5 s pass.
template <typename Pred>
bool pumpUntil(JobSystem& jobs, Pred pred)
{
    // Five seconds bounds each wait, so a job that never finishes makes the test fail instead of
    // hang.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        // Completions run only when this is called, so any predicate that waits on a completion
        // stays false without this loop.
        jobs.runCompletions();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(JobSystem, SubmitBeforeStartRunsWorkThenCompletionOnCaller)
{
    JobSystem jobs;
    std::vector<int> order;
    std::thread::id workThread, completionThread;
    // With no workers started, the test expects both callbacks to run inline, in order, on this
    // thread, and the returned id to be 0.
    uint64_t id = jobs.submit(5, 1, [&] { order.push_back(1); workThread = std::this_thread::get_id(); },
                              [&] { order.push_back(2); completionThread = std::this_thread::get_id(); });
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(workThread, std::this_thread::get_id());
    EXPECT_EQ(completionThread, std::this_thread::get_id());
}

TEST(JobSystem, DefaultSecondGroupFollowsHardwareThreads)
{
    struct Case { unsigned reported; int32_t workers; };
    for (Case c : {Case{0, 3}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{8, 7}}) {
        SCOPED_TRACE(c.reported);
        // The count is the reported hardware threads minus one, but never below 1, and 3 when 0 is
        // reported: 8 gives 7, 2 gives 1, 0 gives 3.
        EXPECT_EQ(JobSystem::defaultSecondGroupCount(c.reported), c.workers);
    }
    JobSystem jobs;
    jobs.start(0, 3);
    EXPECT_EQ(jobs.workerCount(0), 2);
    EXPECT_EQ(jobs.workerCount(1), 3);
    jobs.shutdown();
}

TEST(JobSystem, CompletionRunsOnGameThreadAfterWork)
{
    JobSystem jobs;
    jobs.start(2, 2);
    constexpr int kJobs = 200;
    std::atomic<int> worked{0};
    std::vector<int> completed;
    std::atomic<bool> completionOnWorker{false}, completionBeforeWork{false};
    // One atomic per job, because work sets it on a worker and the completion reads it on this
    // thread.
    std::vector<std::atomic<bool>> workDone(kJobs);
    const auto gameThread = std::this_thread::get_id();
    std::vector<uint64_t> ids;
    for (int i = 0; i < kJobs; ++i) {
        // i % 4 spreads the jobs over queues 0 to 3, which are the valid ones since queue 4 is
        // refused below.
        ids.push_back(jobs.submit(2, i % 4, [&, i] { workDone[i] = true; ++worked; },
                                  [&, i] {
                                      if (std::this_thread::get_id() != gameThread) completionOnWorker = true;
                                      if (!workDone[i]) completionBeforeWork = true;
                                      // completed is a plain vector without a lock, because
                                      // completions and pumpUntil's check run on this thread.
                                      completed.push_back(i);
                                  }));
    }
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
    // Once started, ids begin at 1, which leaves 0 for jobs that were refused or run inline.
    EXPECT_EQ(ids.front(), 1u);
    ASSERT_TRUE(pumpUntil(jobs, [&] { return completed.size() == kJobs; }));
    EXPECT_FALSE(completionOnWorker);
    EXPECT_FALSE(completionBeforeWork);
    jobs.shutdown();
}

TEST(JobSystem, LowerQueueIsTakenFirst)
{
    JobSystem jobs;
    jobs.start(1, 1);   // two workers in all
    std::promise<void> gate1, gate2;
    std::shared_future<void> open1 = gate1.get_future().share(), open2 = gate2.get_future().share();
    std::atomic<int> busy{0};
    jobs.submit(0, 0, [&, open1] { ++busy; open1.wait(); }, nullptr);
    jobs.submit(0, 0, [&, open2] { ++busy; open2.wait(); }, nullptr);
    // Both workers now block on the gates, so the next two jobs stay queued until a gate opens.
    ASSERT_TRUE(pumpUntil(jobs, [&] { return busy == 2; }));

    std::mutex m;
    std::vector<char> started;
    // A is queued first, on queue 2, and B second, on queue 1. A free worker taking B shows that
    // the queue number, not submission order, decides.
    jobs.submit(0, 2, [&] { std::lock_guard l(m); started.push_back('A'); }, nullptr);
    jobs.submit(0, 1, [&] { std::lock_guard l(m); started.push_back('B'); }, nullptr);
    gate1.set_value();
    // Waiting for the first start before opening the second gate means only one worker is free
    // when the choice is made.
    ASSERT_TRUE(pumpUntil(jobs, [&] { std::lock_guard l(m); return started.size() >= 1; }));
    gate2.set_value();
    ASSERT_TRUE(pumpUntil(jobs, [&] { std::lock_guard l(m); return started.size() == 2; }));
    EXPECT_EQ(started, (std::vector<char>{'B', 'A'}));
    jobs.shutdown();
}

TEST(JobSystem, BadQueueIsRefusedAndThrowingJobsStillComplete)
{
    JobSystem jobs;
    bool ran = false;
    // Queues 4 and -1 are out of range: submit returns 0 and runs neither callback, even before
    // start, when valid jobs would run inline.
    EXPECT_EQ(jobs.submit(5, 4, [&] { ran = true; }, [&] { ran = true; }), 0u);
    EXPECT_EQ(jobs.submit(5, -1, [&] { ran = true; }, nullptr), 0u);
    EXPECT_FALSE(ran);

    jobs.start(1, 1);
    EXPECT_EQ(jobs.submit(5, 9, [&] { ran = true; }, nullptr), 0u);
    bool completed = false;
    // The work throws, yet the id is nonzero and the completion still arrives.
    EXPECT_NE(jobs.submit(5, 1, [] { throw std::runtime_error("decode failed"); }, [&] { completed = true; }), 0u);
    ASSERT_TRUE(pumpUntil(jobs, [&] { return completed; }));
    EXPECT_FALSE(ran);
    jobs.shutdown();
}

TEST(JobSystem, ShutdownIsFinalAndIdempotent)
{
    JobSystem jobs;
    jobs.start(1, 1);
    jobs.shutdown();
    jobs.shutdown();
    std::atomic<bool> ran{false};
    // After shutdown, submit still hands out an id, but the checks below expect neither callback
    // to run.
    EXPECT_NE(jobs.submit(2, 1, [&] { ran = true; }, [&] { ran = true; }), 0u);
    jobs.start(1, 1);   // cannot start again
    // The pause gives any wrongly started worker time to run the job before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    jobs.runCompletions();
    EXPECT_FALSE(ran);
}

} // namespace
