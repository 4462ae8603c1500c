// Work off the GUI thread with a window that says so: a short work shows
// nothing, a long one shows its text while the remote's keys are answered,
// and EXIT never cuts it short.

#include <atomic>
#include <chrono>
#include <thread>

#include "harness.h"
#include "modal.h"
#include "work_window.h"

namespace
{

class WorkWindowTest : public BoxTest
{
};

TEST_F(WorkWindowTest, AShortWorkShowsNoWindow)
{
	int sum = 0;
	RunResult run = runScript({}, [&] {
		WorkWindow::run("Work", "Working...", [&](const std::atomic<bool> &) { sum = 42; });
		return 0;
	});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_EQ(sum, 42);
	EXPECT_EQ(journalIndex("exec begin \"Work\""), -1);
}

TEST_F(WorkWindowTest, ALongWorkShowsItsWindowAndTheKeysAreAnsweredUntilItEnds)
{
	std::atomic<bool> ended{false};
	bool endedWhenReturned = false;
	int sum = 0;
	// A box after the work ends the script, so it neither ends first nor
	// outlives the run.
	RunResult run = runScript({"wait \"Working...\" 10", "UP", "EXIT", "DOWN", "EXIT", "wait \"all done\" 10", "OK"}, [&] {
		WorkWindow::run("Work", "Working...", [&](const std::atomic<bool> &) {
			// Long enough for the keys above, short enough for the test.
			std::this_thread::sleep_for(std::chrono::milliseconds(2500));
			sum = 42;
			ended = true;
		});
		endedWhenReturned = ended;
		showMessage("all done", "Work", eMessageBox::btOK);
		return 0;
	});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_TRUE(endedWhenReturned);
	EXPECT_EQ(sum, 42);
	const int shown = journalIndex("exec begin \"Work\"");
	ASSERT_GE(shown, 0);
	// Every key came to the window, EXIT too, and none of them closed it.
	int at = shown;
	for (const char *key : {"key UP", "key EXIT", "key DOWN", "key EXIT"})
	{
		const int next = journalIndex(key, at + 1);
		EXPECT_GT(next, at) << key;
		at = next;
	}
	EXPECT_GT(journalIndex("exec end \"Work\"", at), at);
	EXPECT_GE(journalIndex("EXIT waits for the work to end"), 0);
}

} // namespace
