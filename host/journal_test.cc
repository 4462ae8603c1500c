#include "journal.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Key flooding for a while must not fill the box's RAM: the file is
// rotated at its limit, at most twice the limit is kept, and what is kept
// is the newest lines, whole and in order.
TEST(JournalTest, TheFileKeepsOnlyTheNewestLinesWithinItsLimit)
{
	const char *file = getenv(Journal::envName());
	ASSERT_TRUE(file && *file);
	const std::string older = std::string(file) + ".1";
	const size_t limit = Journal::fileLimit();
	Journal::setFileLimit(4096);
	unlink(file);
	unlink(older.c_str());
	const int lines = 5000;
	for (int i = 0; i < lines; ++i)
		Journal::addf("flood line %d", i);
	Journal::setFileLimit(limit);

	struct stat st;
	ASSERT_EQ(stat(file, &st), 0);
	EXPECT_LT(st.st_size, 4096);
	ASSERT_EQ(stat(older.c_str(), &st), 0);
	EXPECT_LT(st.st_size, 4096 + 32);
	std::vector<std::string> kept = Journal::fileLines();
	ASSERT_GT(kept.size(), 100u);
	int first = -1;
	ASSERT_EQ(sscanf(kept.front().c_str(), "flood line %d", &first), 1) << kept.front();
	for (size_t i = 0; i < kept.size(); ++i)
		EXPECT_EQ(kept[i], "flood line " + std::to_string(first + (int)i));
	EXPECT_EQ(kept.back(), "flood line " + std::to_string(lines - 1));
	unlink(file);
	unlink(older.c_str());
	Journal::clear();
}
