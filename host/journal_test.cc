#include "journal.h"

#include <stdio.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "edebug.h"

// The journal and the log are written from every thread the host runs:
// the GUI thread, the player's hand-over thread (its key script's steps),
// the front-ends' threads. Each line arrives whole, none is lost, and each
// writer's lines keep their order.
TEST(JournalTest, LinesFromManyThreadsArriveWholeAndInOrder)
{
	Journal::clear();
	const int writers = 4, each = 500;
	std::vector<std::thread> threads;
	for (int w = 0; w < writers; ++w)
		threads.emplace_back([w] {
			for (int i = 0; i < each; ++i)
			{
				if (i % 2)
					eDebug("writer %d line %d", w, i);
				else
					Journal::addf("writer %d line %d", w, i);
			}
			eDebugFlush();
		});
	for (std::thread &t : threads)
		t.join();

	std::map<int, int> next;  // writer -> the line it must write next
	int seen = 0;
	for (const std::string &line : Journal::lines())
	{
		int w = -1, i = -1;
		if (sscanf(line.c_str(), "debug writer %d line %d", &w, &i) != 2 &&
		    sscanf(line.c_str(), "writer %d line %d", &w, &i) != 2)
			continue;
		ASSERT_GE(w, 0);
		ASSERT_LT(w, writers);
		EXPECT_EQ(next[w], i) << line;
		next[w] = i + 1;
		++seen;
	}
	EXPECT_EQ(writers * each, seen);
	Journal::clear();
}
