/*
 * Tests the event loop through its shared instance: timers that fire once or repeat, notifier
 * delivery through a pipe, a notifier removed by another handler in the same round, and nested
 * levels. Each test's timers and notifiers stop or are destroyed before it ends, so none stays on
 * the loop for the next test.
 */
#include "ebase.h"

#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

struct Pipe
{
	int fd[2];
	Pipe() { EXPECT_EQ(0, pipe(fd)); }
	~Pipe()
	{
		close(fd[0]);
		close(fd[1]);
	}
	// One byte makes the read end readable.
	void poke() { EXPECT_EQ(1, write(fd[1], "x", 1)); }
};

} // namespace

TEST(eMainloopTest, TimersFireOnceOrRepeatUntilStopped)
{
	eMainloop *loop = eMainloop::getInstance();
	eTimer once, every;
	int onceCount = 0, everyCount = 0;
	once.timeout.connect([&] { ++onceCount; });
	every.timeout.connect([&] {
		if (++everyCount == 3)
		{
			every.stop();
			loop->exitLoop(7);
		}
	});
	// once fires after 1 ms and stops itself; every fires each 5 ms until its third firing stops
	// it and ends the loop with 7.
	once.start(1, true);
	every.start(5, false);
	EXPECT_EQ(7, loop->enterLoop());
	EXPECT_EQ(1, onceCount);
	EXPECT_EQ(3, everyCount);
	EXPECT_FALSE(once.isActive());
	EXPECT_FALSE(every.isActive());
}

TEST(eMainloopTest, NotifierGetsTheReadyEvents)
{
	Pipe p;
	eMainloop *loop = eMainloop::getInstance();
	eSocketNotifier sn(loop, p.fd[0], eSocketNotifier::Read);
	int seen = 0;
	sn.activated.connect([&](int events) {
		seen = events;
		char c;
		EXPECT_EQ(1, read(p.fd[0], &c, 1));
		loop->exitLoop(1);
	});
	p.poke();
	EXPECT_EQ(1, loop->enterLoop());
	EXPECT_TRUE(seen & eSocketNotifier::Read);
}

// A handler that stops or deletes another ready notifier in the same round:
// the other one must not be called.
TEST(eMainloopTest, NotifierGoneDuringDeliveryIsNotCalled)
{
	for (bool deleteIt : {false, true})
	{
		SCOPED_TRACE(deleteIt ? "deleted" : "stopped");
		Pipe a, b;
		eMainloop *loop = eMainloop::getInstance();
		eSocketNotifier first(loop, a.fd[0], eSocketNotifier::Read);
		std::unique_ptr<eSocketNotifier> second(new eSocketNotifier(loop, b.fd[0], eSocketNotifier::Read));
		int secondCalls = 0;
		second->activated.connect([&](int) { ++secondCalls; });
		first.activated.connect([&](int) {
			first.stop();
			if (deleteIt)
				second.reset();
			else
				second->stop();
		});
		a.poke();
		b.poke();
		// Timeout 0: both pipes are already readable, so one round sees both, and first is
		// delivered before second because it was registered first.
		EXPECT_TRUE(loop->processOneEvent(0));
		EXPECT_EQ(0, secondCalls);
	}
}

TEST(eMainloopTest, OuterLevelEndsAfterTheInnerOne)
{
	eMainloop *loop = eMainloop::getInstance();
	int base = loop->loopLevel();
	eTimer start, inner;
	int innerCode = 0;
	inner.timeout.connect([&] {
		loop->exitLevel(base + 1, 3); // the outer level: only marked
		loop->exitLoop(4);            // the inner level
	});
	start.timeout.connect([&] {
		inner.start(1);
		innerCode = loop->enterLoop();
	});
	start.start(1);
	// The inner loop returns 4 first; the outer level was only marked, so its loop sees quit on
	// its next check, returns 3 and leaves the level count where it began.
	EXPECT_EQ(3, loop->enterLoop());
	EXPECT_EQ(4, innerCode);
	EXPECT_EQ(base, loop->loopLevel());
}
