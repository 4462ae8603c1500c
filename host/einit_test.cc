/*
 * Checks eInit's order with probes that record each start and stop in a shared list. Each test
 * begins at runlevel -1, where nothing runs, and the fixture restores the level it found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "einit.h"

namespace
{
std::vector<std::string> calls;

struct Probe : public eAutoInit
{
	Probe(int rl, const char *name) : eAutoInit(rl, name) {}
	void initNow() override { calls.push_back(std::string("+") + description); }
	void closeNow() override { calls.push_back(std::string("-") + description); }
};

class EInit : public ::testing::Test
{
protected:
	void SetUp() override
	{
		calls.clear();
		level_ = eInit::getRunlevel();
		eInit::setRunlevel(-1);
	}
	void TearDown() override { eInit::setRunlevel(level_); }
	int level_ = -1;
};
}

TEST_F(EInit, StartsUpwardsInLevelOrderAndStopsInReverse)
{
	// Declared out of level order. The registry sorts by level and keeps a and b, both at 20, in
	// the order they were added, so stopping reverses them.
	Probe late(47, "late"), early(5, "early"), sameA(20, "a"), sameB(20, "b");
	for (Probe *p : {&late, &early, &sameA, &sameB})
		eInit::add(p->rl, p);
	eInit::setRunlevel(30);
	// Going from 30 to 100 must start only late, not restart those already running.
	eInit::setRunlevel(100);
	eInit::setRunlevel(-1);
	for (Probe *p : {&late, &early, &sameA, &sameB})
		eInit::remove(p->rl, p);
	EXPECT_EQ(calls, (std::vector<std::string>{"+early", "+a", "+b", "+late", "-late", "-b", "-a", "-early"}));
}

TEST_F(EInit, ObjectAddedAtAReachedLevelStartsAtOnceAndRemovedOneIsLeftAlone)
{
	eInit::setRunlevel(50);
	Probe now(47, "now");
	eInit::add(now.rl, &now);
	EXPECT_EQ(calls, std::vector<std::string>{"+now"});
	// Removing also forgets that the object was started, so lowering the level does not call
	// closeNow on it.
	eInit::remove(now.rl, &now);
	eInit::setRunlevel(-1);
	EXPECT_EQ(calls, std::vector<std::string>{"+now"});
}

TEST_F(EInit, AutoInitCreatesItsObjectAtItsLevelAndDeletesItOnLeaving)
{
	static int alive = 0;
	struct Thing
	{
		Thing() { ++alive; }
		~Thing() { --alive; }
	};
	const eAutoInit *registered = 0;
	{
		eAutoInitP0<Thing> init(47, "thing");
		registered = &init;
		eInit::setRunlevel(46);
		EXPECT_EQ(alive, 0);
		eInit::setRunlevel(47);
		EXPECT_EQ(alive, 1);
		EXPECT_TRUE((Thing *)init);
		eInit::setRunlevel(46);
		EXPECT_EQ(alive, 0);
	}
	// Once the eAutoInitP0 is destroyed, its registry entry is gone.
	for (auto &o : eInit::objects())
		EXPECT_NE(o.second, registered);
}
