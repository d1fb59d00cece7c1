/*
 * Checks the tools for threads and time: groups that stop and join their tasks, a mutex that
 * serves in order, a watched value, and clocks with deadlines. Tests put threads in order by
 * waiting for a visible state, such as a queue length or a registered sleeper, and not by pausing.
 * Time moves by hand on a test clock, except for one short sleep on the system's.
 */
#include "platform/task.h"

#include "testing/clock.h"
#include "testing/support.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using harness::eventually;
using harness::must;

TEST(TaskGroup, StopsAndJoinsEvenTasksThatStartLate) {
    std::atomic<int> ended = 0;
    {
        // The end of this block stops and joins the group. Only then do the 20 tasks spawn 20
        // more, which must still run, see the stop already requested and be joined, or `ended`
        // would not be 20.
        TaskGroup tasks;
        for (int count = 0; count < 20; ++count) {
            must(tasks.spawn([&](std::stop_token stop) {
                wait_for_stop(stop);
                must(tasks.spawn([&](std::stop_token late) { ended += late.stop_requested(); }));
            }));
        }
        EXPECT_EQ(tasks.running(), 20u);
    }
    EXPECT_EQ(ended, 20);
}

// The waiter wakes, and leaves, while the thread that stopped it is still inside the callback.
TEST(TaskGroup, NoWakeUpIsLost) {
    // The race depends on timing, so it is given many chances.
    for (int round = 0; round < 300; ++round) {
        TaskGroup tasks;
        Watch<bool> started;
        must(tasks.spawn([&](std::stop_token stop) {
            started.set(true);
            wait_for_stop(stop);
        }));
        // Makes sure the task has begun before the stop; the value itself is the condition.
        started.wait({}, std::identity());
        tasks.request_stop();
        tasks.join();
    }
}

TEST(FairMutex, ServesInOrderAndLetsAWaiterLeave) {
    FairMutex mutex;
    std::vector<int> served;
    std::stop_source impatient;
    TaskGroup tasks;
    mutex.lock();
    for (int number = 0; number < 5; ++number) {
        must(tasks.spawn([&, number](std::stop_token stop) {
            // `turn` holds the mutex during the push, which is all that guards `served`.
            if (const auto turn = mutex.acquire(number == 2 ? impatient.get_token() : stop)) served.push_back(number);
        }));
        // Waiting for each task to queue fixes the order. The count includes the holder: task 0
        // makes it 2, task 4 makes it 6, and the one that leaves brings it to 5.
        ASSERT_TRUE(eventually([&] { return mutex.queued() == number + 2u; }));
    }
    impatient.request_stop();
    ASSERT_TRUE(eventually([&] { return mutex.queued() == 5; }));
    mutex.unlock();
    tasks.join();
    EXPECT_THAT(served, testing::ElementsAre(0, 1, 3, 4));
}

TEST(Watch, AWaitEndsWithTheValueOrWithAnyParentsStop) {
    Watch<int> count;
    const std::jthread counter([&] {
        for (int step = 0; step < 100; ++step) count.update([](int& value) { ++value; });
    });
    // Counting stops at 100, so the value stays there even if this wait begins late.
    EXPECT_EQ(count.wait({}, [](int value) { return value == 100; }), 100);

    std::stop_source first;
    std::stop_source second;
    const StopScope either{first.get_token(), second.get_token()};
    const std::jthread stopper([&] { second.request_stop(); });
    EXPECT_EQ(count.wait(either.token(), [](int value) { return value < 0; }), std::nullopt);
    // A stop passes from a parent to the scope, not on to the other parent.
    EXPECT_FALSE(first.stop_requested());
}

TEST(Clock, ASleepEndsExactlyWhenTheClockGetsThere) {
    harness::TestClock clock;
    const Time start = clock.wall();
    Watch<std::optional<bool>> slept;
    TaskGroup tasks;
    must(tasks.spawn([&](std::stop_token stop) { slept.set(clock.sleep_for(30min, stop)); }));
    // The sleep must be registered before time moves, or its 30 minutes would count from a later
    // start.
    ASSERT_TRUE(eventually([&] { return clock.has_waiter(30min); }));

    clock.advance(29min);
    EXPECT_TRUE(clock.has_waiter(1min, 1min));
    clock.advance(1min);
    tasks.join();
    EXPECT_EQ(slept.get(), true);
    EXPECT_EQ(clock.wall() - start, 30min);
    EXPECT_TRUE(Clock::system().sleep_for(1ms, {}));
}

TEST(Clock, ADeadlineTellsATimeOutFromAStop) {
    harness::TestClock clock;
    std::stop_source user;
    const Deadline timed_out(clock, 1s);
    const Deadline stopped(clock, 1s, user.get_token());
    // The stop comes before the second runs out, so `stopped` reports the cancellation although
    // its time passes as well.
    user.request_stop();
    clock.advance(1s);

    EXPECT_EQ(timed_out.explain(cancellation().error()).kind, ErrorKind::timed_out);
    EXPECT_EQ(stopped.explain(cancellation().error()).kind, ErrorKind::cancelled);
    // A stop that was already requested wins even over a sleep of no length.
    EXPECT_FALSE(clock.sleep_for(0s, user.get_token()));
    EXPECT_FALSE(clock.has_waiter());
}

}  // namespace
}  // namespace platform
