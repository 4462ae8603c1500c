// Tools that misbehave: not executable, writing to stderr only, hanging,
// or printing megabytes without a newline (the viewer leaves the job
// window and the job's whole process group ends).

#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <devices.h>

#include "harness.h"

namespace
{
const std::string kTools = "/hdd/dvd_tools/bin";

class ToolFaultTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		writeFile(kDrive, "");
		makeDvdFolder("/hdd/dvd/MOVIE");
		installStandin("mkisofs", kTools + "/mkisofs");
	}

	// Burns MOVIE with `growisofs` as the tool, waiting for `shown`.
	RunResult burn(const std::string &growisofs, const std::string &shown, int mode = 0755)
	{
		writeFile(kTools + "/growisofs", growisofs, mode);
		return runMovora({"DOWN", "YELLOW", "wait \"" + shown + "\" 60", "EXIT", "wait \"Movie List of\"",
		                  // The host still works: the same title plays.
		                  "OK", "wait \"Movie List of\"", "EXIT"});
	}

	void expectIntactAndHandedBack()
	{
		EXPECT_TRUE(exists("/hdd/dvd/MOVIE/VIDEO_TS/VIDEO_TS.IFO"));
		EXPECT_FALSE(exists("/var/tmp/.burn_iso.sh"));
		EXPECT_FALSE(eRCInput::getInstance()->islocked());
		EXPECT_GE(journalIndex("player vobplay [/hdd/dvd/MOVIE]"), 0);
	}
};

TEST_F(ToolFaultTest, AToolThatFailsIsShownAndTheJobEnds)
{
	installStandin("vobplay", "/var/dvd/vobplay");
	struct Case { const char *name; std::string tool; int mode; std::string shown; };
	const std::vector<Case> cases = {
		{"not executable", "#!/bin/sh\necho never\n", 0644, "denied"},
		{"stderr only", "#!/bin/sh\necho 'only on stderr' >&2\nexit 3\n", 0755, "only on stderr"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		writeFile(kJournalPath, "");
		RunResult r = burn(c.tool, "Application finished!", c.mode);
		EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
		EXPECT_NE(r.screenWith("Application finished!").find(c.shown), std::string::npos)
			<< r.screenWith("Application finished!");
		EXPECT_GE(journalIndex("child end "), 0);
		expectIntactAndHandedBack();
	}
}

// The viewer leaves a job that never ends, or one that floods the window
// with output that has no newline: the whole process group ends.
TEST_F(ToolFaultTest, LeavingAJobThatNeverEndsEndsItsWholeProcessGroup)
{
	installStandin("vobplay", "/var/dvd/vobplay");
	struct Case { const char *name; std::string tool, shown; };
	const std::vector<Case> cases = {
		{"hanging, deaf to SIGTERM", "#!/bin/sh\necho hanging\nsleep 1000 &\ntrap '' TERM\nsleep 1000\n", "hanging"},
		{"endless output without a newline", "#!/bin/sh\ntr '\\0' x </dev/zero\n", std::string(60, 'x')},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		writeFile(kJournalPath, "");
		RunResult r = burn(c.tool, c.shown);
		EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
		EXPECT_EQ(r.screenWith("Application finished!"), "");
		const int start = journalIndex("child start ");
		ASSERT_GE(start, 0);
		const pid_t group = atoi(journal()[start].c_str() + strlen("child start "));
		ASSERT_GT(group, 0);
		EXPECT_GT(journalIndex("child killed " + std::to_string(group), start), start);
		EXPECT_TRUE(groupEnded(group));
		expectIntactAndHandedBack();
	}
}
}
