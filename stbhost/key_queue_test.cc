/*
 * Tests KeyQueue against the real main loop. A pushing thread and the loop run together, and
 * presses arrive in order, one per processOneEvent round. A nested loop entered by a delivered
 * press gets the presses after it. The limit refuses pushes until the loop takes the waiting ones.
 */
#include "key_queue.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
RemoteInput input(int key)
{
	RemoteInput in;
	in.keys.push_back(key);
	return in;
}

// Runs loop rounds until `done` or two seconds pass.
void runUntil(const std::function<bool()> &done)
{
	for (int i = 0; i < 2000 && !done(); ++i)
		eMainloop::getInstance()->processOneEvent(1);
}
}

TEST(KeyQueue, DeliversPressesFromAnotherThreadInOrderOnePerRound)
{
	KeyQueue queue;
	std::string error;
	ASSERT_TRUE(queue.start(&error)) << error;
	std::vector<int> delivered;
	// The loop below bumps round once per processOneEvent call, so two deliveries that see the
	// same round mean one round handed out two presses.
	int round = 0, lastRound = -1;
	bool twoInOneRound = false;
	queue.deliver = [&](const RemoteInput &in) {
		twoInOneRound |= round == lastRound;
		lastRound = round;
		delivered.push_back(in.keys.at(0));
	};
	std::thread pusher([&] {
		for (int i = 0; i < 100; ++i)
			while (!queue.push(input(i)))
				std::this_thread::yield();
	});
	for (int i = 0; i < 5000 && delivered.size() < 100; ++i, ++round)
		eMainloop::getInstance()->processOneEvent(5);
	pusher.join();
	std::vector<int> expected;
	for (int i = 0; i < 100; ++i)
		expected.push_back(i);
	EXPECT_EQ(delivered, expected);
	EXPECT_FALSE(twoInOneRound);
	EXPECT_EQ(queue.waiting(), 0u);
}

// A press that opens a modal window: the window's own loop gets the
// presses after it, and the outer loop gets what is left once it closes.
TEST(KeyQueue, PressesAfterOneThatRunsANestedLoopReachThatLoop)
{
	KeyQueue queue;
	std::string error;
	ASSERT_TRUE(queue.start(&error)) << error;
	std::vector<std::pair<int, int>> delivered;  // key, loop level
	eMainloop *loop = eMainloop::getInstance();
	queue.deliver = [&](const RemoteInput &in) {
		int key = in.keys.at(0);
		delivered.push_back({key, loop->loopLevel()});
		// Press 0 runs a nested loop from inside deliver, as a modal window would, and press 2
		// ends it. So 1 and 2 arrive at level 1, and 3 arrives back at level 0.
		if (key == 0)
			loop->enterLoop();
		if (key == 2)
			loop->exitLoop(0);
	};
	for (int i = 0; i < 4; ++i)
		ASSERT_TRUE(queue.push(input(i)));
	runUntil([&] { return delivered.size() == 4; });
	std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};
	EXPECT_EQ(delivered, expected);
}

TEST(KeyQueue, RefusesPressesBeyondItsLimitUntilTheLoopTakesThem)
{
	KeyQueue queue(3);
	std::string error;
	ASSERT_TRUE(queue.start(&error)) << error;
	int delivered = 0;
	queue.deliver = [&](const RemoteInput &) { ++delivered; };
	EXPECT_TRUE(queue.push(input(1)));
	EXPECT_TRUE(queue.push(input(2)));
	EXPECT_TRUE(queue.push(input(3)));
	// No loop round has run yet, so all three pushes still wait and the fourth is refused.
	EXPECT_FALSE(queue.push(input(4)));
	runUntil([&] { return delivered == 3; });
	EXPECT_EQ(delivered, 3);
	// Once the loop has delivered all three, there is room again.
	EXPECT_TRUE(queue.push(input(5)));
}
