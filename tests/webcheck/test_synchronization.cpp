/*
 * Tests for CEvent, CWaitAny and CMutex. Manual-reset events stay signalled until Reset, and
 * auto-reset events are consumed by one successful wait. CWaitAny reports the first available
 * object in list order, or kWaitTimedOut, and consumes only that object. CMutex nests for its
 * owner, refuses other threads and can be acquired through CWaitAny. Extra events and atomics
 * sequence the threads so that each assertion sees a settled state.
 */
#include "webcheck/Synchronization.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(Event, ManualResetStaysSignalledForEveryWaiter) {
    // Arguments are (manual reset, initially signalled), the same order the table test uses; this
    // one is manual and starts clear.
    CEvent event(true, false);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            event.Wait();
            ++passed;
        });
    // Whether the waiters have blocked yet or not, a manual-reset Set releases all three, so
    // passed ends at 3.
    event.Set();
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(passed, 3);
    EXPECT_TRUE(event.IsSet());
    // Wait(0) is a non-blocking poll of the state.
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0)); // waiting does not consume it
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, AutoResetIsConsumedByOneWait) {
    struct Case {
        const char* name;
        bool manual;
        bool initial;
        int sets;
        std::vector<bool> waits; // results of successive zero time-out waits
    };
    // Signals do not accumulate: in "set twice", two Sets leave a single signal, so the first zero
    // wait succeeds and the second fails.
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
        CEvent event(c.manual, c.initial);
        EXPECT_EQ(event.IsManualReset(), c.manual);
        for (int i = 0; i < c.sets; ++i)
            event.Set();
        // Every wait has a zero time-out, so each expected value reflects what the previous wait
        // left behind.
        for (std::size_t i = 0; i < c.waits.size(); ++i)
            EXPECT_EQ(event.Wait(0), c.waits[i]) << "wait " << i;
    }
}

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
    constexpr int kWaiters = 4;
    CEvent gate(false, false);
    CEvent ack(false, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            gate.Wait();
            ++woken;
            ack.Set();
        });
    // One gate Set per round followed by a wait on the auto-reset ack means exactly one waiter has
    // passed per round, so after round 3 woken is 3.
    for (int round = 1; round <= kWaiters; ++round) {
        gate.Set();
        ack.Wait();
        EXPECT_EQ(woken, round);
        // The released waiter consumed gate before setting ack, so gate is already clear here.
        EXPECT_FALSE(gate.IsSet()); // the released waiter consumed it
    }
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(woken, kWaiters);
}

TEST(WaitAny, FirstAvailableInListOrderWinsAndOnlyItIsConsumed) {
    CEvent a(false, true);
    CEvent b(false, true);
    CEvent manual(true, true);
    // Both auto events start signalled: index 0 takes a, the next call takes b, and then nothing
    // is left.
    EXPECT_EQ(CWaitAny({&a, &b}, 0), 0);
    EXPECT_TRUE(b.IsSet()); // not touched
    EXPECT_EQ(CWaitAny({&a, &b}, 0), 1);
    EXPECT_EQ(CWaitAny({&a, &b}, 0), kWaitTimedOut);
    b.Set();
    // The signalled manual event comes first and is never consumed, so it wins every time and b is
    // untouched.
    EXPECT_EQ(CWaitAny({&manual, &b}, 0), 0);
    EXPECT_EQ(CWaitAny({&manual, &b}, 0), 0); // a manual event keeps winning
    EXPECT_TRUE(b.IsSet());
}

TEST(WaitAny, TimesOutWhenNothingComes) {
    CEvent a(false, false);
    CEvent b(true, false);
    EXPECT_EQ(CWaitAny({&a, &b}, 0), kWaitTimedOut);
    // A bounded wait with nothing to set either event ends in kWaitTimedOut.
    EXPECT_EQ(CWaitAny({&a, &b}, 20), kWaitTimedOut);
    EXPECT_FALSE(a.Wait(5));
}

TEST(WaitAny, WakesOnASetFromAnotherThread) {
    CEvent a(false, false);
    CEvent b(false, false);
    std::atomic<int> result{-2};
    // Whether Set comes before or after the waiter blocks, the result is 1 and auto-reset b is
    // consumed.
    std::thread waiter([&] { result = CWaitAny({&a, &b}); });
    b.Set();
    waiter.join();
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(b.IsSet());

    // A finite but long time-out still returns 0 as soon as a is set.
    std::thread timed([&] { result = CWaitAny({&a, &b}, 60000); });
    a.Set();
    timed.join();
    EXPECT_EQ(result, 0);
}

TEST(Mutex, ReentrantForItsOwnerExclusiveForOthers) {
    CMutex mutex;
    mutex.Lock();
    // Nested Lock by the owner does not deadlock; it takes one Unlock per Lock to free the mutex.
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
    // This thread releases its own lock so the mutex is unowned again for the last check.
    std::thread([&] {
        otherGotIt = mutex.TryLock();
        mutex.Unlock();
    }).join();
    EXPECT_TRUE(otherGotIt);
    // An Unlock from a thread that does not own the mutex throws std::logic_error.
    EXPECT_THROW(mutex.Unlock(), std::logic_error);
}

TEST(Mutex, WaitedOnTogetherWithAnEvent) {
    CMutex mutex;
    CEvent stop(true, false);
    CEvent holding(true, false);
    CEvent release(true, false);
    // The holder keeps the lock until release; holding signals the main thread that the lock is in
    // place.
    std::thread holder([&] {
        CMutexLock lock(mutex);
        holding.Set();
        release.Wait();
    });
    holding.Wait();
    // The mutex is held elsewhere: the event ends the wait.
    std::atomic<int> first{-2};
    std::thread waiter([&] { first = CWaitAny({&stop, &mutex}); });
    stop.Set();
    waiter.join();
    EXPECT_EQ(first, 0);
    // stop is manual reset; left set, it would end the next wait at index 0 at once.
    stop.Reset();
    // Once released the mutex is acquired by the wait.
    std::atomic<int> second{-2};
    std::atomic<bool> owned{false};
    std::thread taker([&] {
        second = CWaitAny({&stop, &mutex});
        owned = mutex.IsOwnedByCurrentThread();
        // Only the acquiring thread owns the mutex, so the taker unlocks it itself when index 1
        // shows it got it.
        if (second == 1)
            mutex.Unlock();
    });
    release.Set();
    taker.join();
    holder.join();
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(owned);
}
