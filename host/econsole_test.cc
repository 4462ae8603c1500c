/*
 * Runs real shell commands in eConsoleAppContainer and turns the main loop until the expected
 * signals arrive. A Listener records output chunks and the exit status in the order they came, and
 * pumpUntil bounds each wait. The cases cover output on stdout and stderr, large output, pipes
 * that close before the child ends, a shell that cannot start, and destroying a container whose
 * child has a grandchild.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <memory>

#include "ebase.h"
#include "econsole.h"
#include "harness.h"

namespace
{
// What a container delivered, in order.
struct Listener : public SigC::Object
{
	std::string out;
	// Lets a test check that the exit status is the last thing delivered and comes only once.
	std::vector<std::string> order;  // "data" / "closed"
	int status = -1, closedCount = 0;

	void data(eString chunk)
	{
		out += chunk;
		order.push_back("data");
	}
	void closed(int st)
	{
		status = st;
		++closedCount;
		order.push_back("closed");
	}
	void attach(eConsoleAppContainer &c)
	{
		c.dataAvail.connect(sigc::mem_fun(*this, &Listener::data));
		c.appClosed.connect(sigc::mem_fun(*this, &Listener::closed));
	}
};

// Runs the loop until `done` holds; the bound only keeps a broken child
// from hanging the suite.
template <class Done>
bool pumpUntil(Done done)
{
	// The round limit keeps a stuck child from blocking the suite; done is checked once more after
	// the last round.
	for (int i = 0; i < 3000 && !done(); ++i)
		eMainloop::getInstance()->processOneEvent(10);
	return done();
}

class Console : public BoxTest
{
};
}

TEST_F(Console, DeliversAllOutputThenTheExitStatus)
{
	struct Case
	{
		const char *command;
		size_t length;
		const char *holds;
		int exitCode;
	};
	// A length of 0 skips the size check; the 300000-byte case must arrive whole across many
	// reads.
	const Case cases[] = {
		{"echo hello; echo oops >&2; exit 3", 0, "oops", 3},
		{"echo only-errors >&2", 0, "only-errors", 0},
		{"head -c 300000 /dev/zero | tr '\\0' x; exit 5", 300000, "xxxx", 5},
		// The pipes close before the child ends: the host waits for it.
		{"exec >&- 2>&-; sleep 0.3; exit 4", 0, "", 4},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.command);
		Listener l;
		eConsoleAppContainer app(c.command);
		l.attach(app);
		ASSERT_GE(app.getOutFD(), 0);
		ASSERT_TRUE(pumpUntil([&] { return l.closedCount > 0; }));
		EXPECT_TRUE(WIFEXITED(l.status));
		EXPECT_EQ(WEXITSTATUS(l.status), c.exitCode);
		EXPECT_NE(l.out.find(c.holds), std::string::npos);
		if (c.length)
		{
			EXPECT_EQ(l.out.size(), c.length);
		}
		EXPECT_EQ(l.order.back(), "closed");
		EXPECT_EQ(l.closedCount, 1);
		EXPECT_FALSE(app.running());
	}
	EXPECT_GE(journalIndex("child start "), 0);
	EXPECT_GE(journalIndex("child end "), 0);
}

TEST_F(Console, ChildThatCannotStartLeavesNoDescriptorsAndSignalsNothing)
{
	// A missing shell makes execv fail in the child, so the constructor reads errno from the
	// status pipe and gives up.
	eConsoleAppContainer::shell = "/no/such/shell";
	Listener l;
	eConsoleAppContainer app("echo never");
	l.attach(app);
	EXPECT_EQ(app.getInFD(), -1);
	EXPECT_EQ(app.getOutFD(), -1);
	EXPECT_EQ(app.getErrFD(), -1);
	EXPECT_FALSE(app.running());
	// These rounds give any stray signal the chance to arrive; none may.
	for (int i = 0; i < 5; ++i)
		eMainloop::getInstance()->processOneEvent(10);
	EXPECT_EQ(l.closedCount, 0);
	EXPECT_TRUE(l.out.empty());
	EXPECT_EQ(journalIndex("child start"), -1);
}

TEST_F(Console, DestroyingARunningContainerEndsItsWholeGroup)
{
	const char *commands[] = {
		"sleep 1000 & echo $!; wait",
		// A grandchild that ignores the polite signal.
		"trap '' TERM; sleep 1000 & echo $!; wait",
	};
	for (const char *command : commands)
	{
		SCOPED_TRACE(command);
		Listener l;
		auto app = std::make_unique<eConsoleAppContainer>(command);
		l.attach(*app);
		// The shell prints the background sleep's pid, a grandchild in the child's process group.
		ASSERT_TRUE(pumpUntil([&] { return l.out.find('\n') != std::string::npos; }));
		pid_t child = app->getPID(), grandchild = atoi(l.out.c_str());
		ASSERT_GT(child, 0);
		ASSERT_GT(grandchild, 0);
		// Destroying the container kills the group; appClosed must not fire for a child ended this
		// way.
		app.reset();
		EXPECT_TRUE(processEnded(child));
		EXPECT_TRUE(processEnded(grandchild));
		EXPECT_TRUE(groupEnded(child)) << "a member of the group is left";
		EXPECT_EQ(l.closedCount, 0);
		EXPECT_GE(journalIndex("child killed " + std::to_string(child)), 0);
	}
}
