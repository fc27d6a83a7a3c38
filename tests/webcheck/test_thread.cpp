/*
 * Tests the lifetime rules of CThread and CThreadJob, with small subclasses whose destructors bump
 * a counter so the tests can see when each object is freed. A CThread runs once; once started, it
 * is deleted when its body returns, leaving the shared CThreadHandle as the only way to wait and
 * read the exit code. A CThreadJob stays with its owner unless SetAutoDelete(true) is set, can be
 * started again after it finishes, keeps its exit code, and may post work to a notifier that the
 * owner pumps. Start clears any earlier stop request in both classes.
 */
#include "common/Notifier.h"
#include "webcheck/Thread.h"
#include "webcheck/ThreadJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Waits for its stop event, or returns at once when told to.
class StoppableThread : public CThread {
public:
    // started may be null when the test does not need to know that Run has begun.
    StoppableThread(std::atomic<int>* destroyed, CEvent* started, int exitCode)
        : m_destroyed(destroyed), m_started(started), m_exitCode(exitCode) {}
    ~StoppableThread() override { ++*m_destroyed; }

protected:
    int Run() override {
        if (m_started)
            m_started->Set();
        StopEvent().Wait();
        // The body returns m_exitCode when a stop request ended the wait and -1 otherwise, so a
        // wake without a stop request would show up as a wrong exit code.
        return IsStopRequested() ? m_exitCode : -1;
    }

private:
    std::atomic<int>* m_destroyed;
    CEvent* m_started;
    int m_exitCode;
};

class CountingJob : public CThreadJob {
public:
    CountingJob(std::atomic<int>* destroyed, CEvent* release, int steps)
        : m_destroyed(destroyed), m_release(release), m_steps(steps) {}
    ~CountingJob() override {
        if (m_destroyed)
            ++*m_destroyed;
    }

protected:
    // The body blocks on release if given, then checks for a stop before each step: a stop seen
    // before step 2 returns -2, and a full run returns m_steps.
    int Run() override {
        if (m_release)
            m_release->Wait();
        for (int i = 1; i <= m_steps; ++i) {
            if (IsStopRequested())
                return -i;
            // The push runs wherever the notifier is pumped, not on the job thread; the lambda
            // captures this, so the job must outlive the pump.
            if (Notifier())
                Notifier()->Post([this, i] { m_seen.push_back(i); });
        }
        return m_steps;
    }

public:
    std::vector<int> m_seen; // written on the owner's thread only

private:
    std::atomic<int>* m_destroyed;
    CEvent* m_release;
    int m_steps;
};

// Spins until asked to stop.
class SpinningJob : public CThreadJob {
public:
    explicit SpinningJob(CEvent* started) : m_started(started) {}
    // Stopping and waiting here ends Run before the object's members are gone; the last test
    // relies on this.
    ~SpinningJob() override { StopAndWait(); }

protected:
    int Run() override {
        m_started->Set();
        // Only the stop request ends this loop, since there is no event to wait on.
        while (!IsStopRequested())
            std::this_thread::yield();
        return 5;
    }

private:
    CEvent* m_started;
};

} // namespace

TEST(Thread, DeletesItselfWhenItsBodyReturns) {
    std::atomic<int> destroyed{0};
    CEvent started(true, false);
    auto* thread = new StoppableThread(&destroyed, &started, 42);
    // The handle is taken before Start because the object deletes itself when Run returns; after
    // that only the handle may be used.
    const std::shared_ptr<CThreadHandle> handle = thread->Handle();
    EXPECT_FALSE(thread->IsStopRequested());
    ASSERT_TRUE(thread->Start());
    started.Wait();
    // A second Start on a running CThread is refused.
    EXPECT_FALSE(thread->Start()); // a thread object runs once
    EXPECT_FALSE(handle->IsSet());
    thread->RequestStop(); // the owner only asks; the thread frees the object
    // The handle outlives the object, so its exit code is still readable after the deletion.
    handle->Wait();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(handle->ExitCode(), 42);
}

TEST(Thread, NeverStartedIsDeletedByItsOwner) {
    std::atomic<int> destroyed{0};
    auto* thread = new StoppableThread(&destroyed, nullptr, 0);
    const std::shared_ptr<CThreadHandle> handle = thread->Handle();
    thread->RequestStop();
    EXPECT_TRUE(thread->IsStopRequested());
    // Never started means no self-deletion, so the owner deletes it, and the handle is never
    // signalled.
    delete thread;
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(handle->IsSet());
}

TEST(Thread, StartResetsTheStopEvent) {
    std::atomic<int> destroyed{0};
    CEvent started(true, false);
    auto* thread = new StoppableThread(&destroyed, &started, 3);
    const auto handle = thread->Handle();
    thread->RequestStop();
    // Start clears the pending request, so Run blocks until the second RequestStop.
    ASSERT_TRUE(thread->Start());
    started.Wait();
    EXPECT_FALSE(handle->IsSet()); // still waiting: the earlier request was cleared
    thread->RequestStop();
    handle->Wait();
    EXPECT_EQ(handle->ExitCode(), 3);
    EXPECT_EQ(destroyed, 1);
}

TEST(ThreadJob, KeptJobStoresItsExitCodeAndRunsAgain) {
    std::atomic<int> destroyed{0};
    CEvent release(true, false);
    CQueueNotifier notifier;
    {
        CountingJob job(&destroyed, &release, 3);
        job.SetNotifier(&notifier);
        // A job has no handle until its first Start.
        EXPECT_EQ(job.Handle(), nullptr);
        ASSERT_TRUE(job.Start());
        EXPECT_TRUE(job.IsRunning());
        EXPECT_FALSE(job.Start()); // refused while the body runs
        release.Set();
        job.Handle()->Wait();
        EXPECT_FALSE(job.IsRunning());
        EXPECT_EQ(job.ExitCode(), 3);
        EXPECT_EQ(job.Handle()->ExitCode(), 3);
        // Pumping runs the posted pushes on this thread; without it m_seen would still be empty.
        notifier.Pump();
        EXPECT_EQ(job.m_seen, (std::vector<int>{1, 2, 3}));

        // A stop request is cleared by the next Start.
        job.RequestStop();
        // An exit code of 3 rather than -1 proves the stop request was cleared; m_seen is not
        // cleared, so the second run appends to it.
        ASSERT_TRUE(job.Start());
        job.Handle()->Wait();
        EXPECT_EQ(job.ExitCode(), 3);
        notifier.Pump();
        EXPECT_EQ(job.m_seen, (std::vector<int>{1, 2, 3, 1, 2, 3}));
        // A kept job survives its runs and is freed only when it goes out of scope.
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ThreadJob, AutoDeleteJobDeletesItself) {
    std::atomic<int> destroyed{0};
    auto* job = new CountingJob(&destroyed, nullptr, 2);
    job->SetAutoDelete(true);
    // Start returns the run's handle, and the pointer must not be used after this because the job
    // may already have deleted itself.
    const std::shared_ptr<CThreadHandle> handle = job->Start();
    ASSERT_TRUE(handle);
    handle->Wait(); // the job is gone: only the handle is left
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(handle->ExitCode(), 2);
}

TEST(ThreadJob, DeletingARunningJobStopsAndWaitsForIt) {
    CEvent started(true, false);
    std::shared_ptr<CThreadHandle> handle;
    {
        SpinningJob job(&started);
        handle = job.Start();
        ASSERT_TRUE(handle);
        started.Wait();
    }
    EXPECT_TRUE(handle->IsSet());
    EXPECT_EQ(handle->ExitCode(), 5);
}
