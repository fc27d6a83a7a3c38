/*
 * Tests for CQzEvent, CQzWaitAny and CQzMutex. A manual-reset event stays signalled through any
 * number of waits until Reset, while an auto-reset event is consumed by one successful wait.
 * CQzWaitAny returns the index of the first available object in list order, or kQzWaitTimedOut,
 * and consumes only that object. The mutex is reentrant for its owner, refused to other threads,
 * and can be acquired through CQzWaitAny next to an event. Helper events and atomics order the
 * threads so that each assertion runs only after the state it checks has been reached.
 */
#include "webcheck/QzSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(QzEvent, ManualResetStaysSignalledForEveryWaiter) {
    // Constructor arguments are (manual reset, initially signalled), as the table in the next test
    // feeds them, so this event is manual and starts clear.
    CQzEvent event(true, false);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            event.Wait();
            ++passed;
        });
    // Set may run before or after the waiters block; a manual-reset event lets all three through
    // either way, so passed reaches 3 whatever the scheduling.
    event.Set();
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(passed, 3);
    EXPECT_TRUE(event.IsSet());
    // Wait(0) only polls the current state and returns false at once when the event is clear.
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0)); // waiting does not consume it
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
}

TEST(QzEvent, AutoResetIsConsumedByOneWait) {
    struct Case {
        const char* name;
        bool manual;
        bool initial;
        int sets;
        std::vector<bool> waits; // results of successive zero time-out waits
    };
    // Each signal is a flag, not a count: in "set twice", two Sets before any wait leave one
    // signal, so the waits give true then false.
    const Case cases[] = {
        {"auto, signalled at creation", false, true, 0, {true, false}},
        {"auto, not signalled", false, false, 0, {false}},
        {"auto, set once", false, false, 1, {true, false}},
        {"auto, set twice does not count", false, false, 2, {true, false}},
        {"manual, set once", true, false, 1, {true, true, true}},
        {"manual, signalled at creation", true, true, 0, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQzEvent event(c.manual, c.initial);
        EXPECT_EQ(event.IsManualReset(), c.manual);
        for (int i = 0; i < c.sets; ++i)
            event.Set();
        // Zero time-out waits never block, so each entry records the state left by the wait before
        // it.
        for (std::size_t i = 0; i < c.waits.size(); ++i)
            EXPECT_EQ(event.Wait(0), c.waits[i]) << "wait " << i;
    }
}

TEST(QzEvent, AutoResetReleasesOneWaiterPerSet) {
    constexpr int kWaiters = 4;
    CQzEvent gate(false, false);
    CQzEvent ack(false, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            gate.Wait();
            ++woken;
            ack.Set();
        });
    // Each round sets the gate once and then blocks on the auto-reset ack, so exactly one waiter
    // has passed per round; woken therefore equals round, e.g. 2 after the second Set.
    for (int round = 1; round <= kWaiters; ++round) {
        gate.Set();
        ack.Wait();
        EXPECT_EQ(woken, round);
        // The waiter consumed gate before setting ack, so the check cannot race with the wake.
        EXPECT_FALSE(gate.IsSet()); // the released waiter consumed it
    }
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(woken, kWaiters);
}

TEST(QzWaitAny, FirstAvailableInListOrderWinsAndOnlyItIsConsumed) {
    CQzEvent a(false, true);
    CQzEvent b(false, true);
    CQzEvent manual(true, true);
    // Both auto events start signalled: this call takes a (index 0), the next takes b (index 1),
    // and the third finds neither.
    EXPECT_EQ(CQzWaitAny({&a, &b}, 0), 0);
    EXPECT_TRUE(b.IsSet()); // not touched
    EXPECT_EQ(CQzWaitAny({&a, &b}, 0), 1);
    EXPECT_EQ(CQzWaitAny({&a, &b}, 0), kQzWaitTimedOut);
    b.Set();
    // The signalled manual event is first in the list and is never consumed, so b is never reached
    // and stays set.
    EXPECT_EQ(CQzWaitAny({&manual, &b}, 0), 0);
    EXPECT_EQ(CQzWaitAny({&manual, &b}, 0), 0); // a manual event keeps winning
    EXPECT_TRUE(b.IsSet());
}

TEST(QzWaitAny, TimesOutWhenNothingComes) {
    CQzEvent a(false, false);
    CQzEvent b(true, false);
    EXPECT_EQ(CQzWaitAny({&a, &b}, 0), kQzWaitTimedOut);
    // A bounded wait with no setter still ends in kQzWaitTimedOut instead of blocking.
    EXPECT_EQ(CQzWaitAny({&a, &b}, 20), kQzWaitTimedOut);
    EXPECT_FALSE(a.Wait(5));
}

TEST(QzWaitAny, WakesOnASetFromAnotherThread) {
    CQzEvent a(false, false);
    CQzEvent b(false, false);
    std::atomic<int> result{-2};
    // The Set below may land before or after the waiter blocks; in both cases it returns 1 and
    // consumes auto-reset b.
    std::thread waiter([&] { result = CQzWaitAny({&a, &b}); });
    b.Set();
    waiter.join();
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(b.IsSet());

    // A long but finite time-out still wakes on the Set with index 0.
    std::thread timed([&] { result = CQzWaitAny({&a, &b}, 60000); });
    a.Set();
    timed.join();
    EXPECT_EQ(result, 0);
}

TEST(QzMutex, ReentrantForItsOwnerExclusiveForOthers) {
    CQzMutex mutex;
    mutex.Lock();
    // The second Lock by the same thread nests instead of deadlocking; two Unlocks are needed to
    // free it.
    mutex.Lock();
    EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    mutex.Unlock();
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt); // still held once
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsOwnedByCurrentThread());
    // The other thread unlocks what it took, so the mutex is free again and unowned before the
    // final check.
    std::thread([&] {
        otherGotIt = mutex.TryLock();
        mutex.Unlock();
    }).join();
    EXPECT_TRUE(otherGotIt);
    // Unlocking a mutex the caller does not own throws std::logic_error.
    EXPECT_THROW(mutex.Unlock(), std::logic_error);
}

TEST(QzMutex, WaitedOnTogetherWithAnEvent) {
    CQzMutex mutex;
    CQzEvent stop(true, false);
    CQzEvent holding(true, false);
    CQzEvent release(true, false);
    // The holder keeps the lock until release is set, and holding tells the main thread that the
    // lock is taken.
    std::thread holder([&] {
        CQzMutexLock lock(mutex);
        holding.Set();
        release.Wait();
    });
    holding.Wait();
    // The mutex is held elsewhere: the event ends the wait.
    std::atomic<int> first{-2};
    std::thread waiter([&] { first = CQzWaitAny({&stop, &mutex}); });
    stop.Set();
    waiter.join();
    EXPECT_EQ(first, 0);
    // stop is manual reset and would otherwise end the next wait at index 0 at once.
    stop.Reset();
    // Once released the mutex is acquired by the wait.
    std::atomic<int> second{-2};
    std::atomic<bool> owned{false};
    std::thread taker([&] {
        second = CQzWaitAny({&stop, &mutex});
        owned = mutex.IsOwnedByCurrentThread();
        // Ownership belongs to the thread that acquired the mutex, so the taker must unlock it
        // itself, and only if index 1 means it got it.
        if (second == 1)
            mutex.Unlock();
    });
    release.Set();
    taker.join();
    holder.join();
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(owned);
}
