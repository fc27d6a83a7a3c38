/*
 * Checks that CQueueNotifier::Send blocks its thread until the owner pumps the queue, while Post
 * returns at once. The main thread waits until something is queued, then sleeps 20 ms so that a
 * Send which did not block would have returned. It then pumps until both queued calls ran.
 */
#include "common/Notifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(QueueNotifier, SendBlocksUntilTheOwnerHandledIt) {
    CQueueNotifier notifier;
    std::atomic<int> value{0};
    std::atomic<bool> sendReturned{false};
    std::thread worker([&] {
        notifier.Post([&] { value = 1; });
        notifier.Send([&] { value = 2; });
        sendReturned = true;
    });
    // The worker cannot get past Send before the owner pumps.
    while (notifier.Empty())
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(sendReturned);
    int ran = 0;
    // WaitAndPump returns how many queued calls it ran within its 100 ms wait, so the loop ends
    // once the Post and the Send were both handled.
    while (ran < 2)
        ran += notifier.WaitAndPump(100);
    worker.join();
    EXPECT_TRUE(sendReturned);
    EXPECT_EQ(value, 2);
}
