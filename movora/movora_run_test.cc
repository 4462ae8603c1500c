// The job console window: the page rule, the end line, a command that
// cannot start, leaving the window while the job runs, and its progress.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <econsole.h>

#include "harness.h"
#include "movora_run.h"

namespace
{

const std::string kEndLine = "\n\nApplication finished! Please press EXIT to close Window..\n";

// "1\n2\n...\nn", n lines without a trailing newline.
std::string numberedLines(int first, int n)
{
	std::string text;
	for (int i = 0; i < n; ++i)
		text += (i ? "\n" : "") + std::to_string(first + i);
	return text;
}

// How many text lines the window's label holds, measured with a label of
// the same size.
int linesPerPage(movora_Run &window)
{
	eLabel *state = stateLabel(window);
	eLabel probe(&window);
	probe.hide();
	probe.resize(eSize(state->getSize().width(), state->getSize().height() * 4));
	int n = 1;
	for (;; ++n)
	{
		probe.setText(numberedLines(1, n + 1));
		if (probe.getExtend().height() > state->getSize().height())
			return n;
	}
}

class RunWindowTest : public BoxTest
{
protected:
	// Runs `command` in a console window under the key script; returns the
	// label's text when the window has been left.
	std::string runJobWindow(const std::string &command, const std::vector<std::string> &keys,
	                         int *execResult = 0)
	{
		std::string text;
		RunResult run = runScript(keys, [&] {
			movora_Run window(command);
			window.show();
			int result = window.exec();
			window.hide();
			if (execResult)
				*execResult = result;
			text = stateLabel(window)->getText();
			return 0;
		});
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
		return text;
	}
};

TEST_F(RunWindowTest, WindowLayout)
{
	movora_Run window("true");
	EXPECT_EQ(window.getText(), "Movora 0.51");
	EXPECT_EQ(window.getClientSize(), eSize(540, 440));
	eLabel *state = stateLabel(window);
	ASSERT_NE(state, nullptr);
	EXPECT_EQ(state->getPosition(), ePoint(5, 5));
	EXPECT_EQ(state->getSize(), eSize(530, 430));
	EXPECT_EQ(state->getText(), "");
}

TEST_F(RunWindowTest, PageRule)
{
	movora_Run probeWindow("true");
	const int page = linesPerPage(probeWindow);
	ASSERT_GT(page, 2);
	const std::string full = numberedLines(1, page);
	const std::string tall = numberedLines(100, page + 5);
	const std::string huge = numberedLines(1000, 20000);

	struct Case
	{
		const char *name;
		std::vector<std::string> chunks;
		bool finished;
		std::string shown;
	};
	const std::vector<Case> cases = {
		{"nothing written", {}, true, kEndLine},
		{"text that fits exactly stays", {numberedLines(1, page - 1) + "\n", std::to_string(page)}, false, full},
		{"the next taller chunk replaces the page", {full, "\nnext"}, false, "\nnext"},
		{"a chunk taller than the label is set whole", {"old", tall}, false, tall},
		{"a tall chunk after a tall chunk replaces it", {tall, "\nx"}, false, "\nx"},
		{"a huge chunk is set whole", {"old", huge}, false, huge},
		{"a short chunk after a huge one replaces it", {huge, "\nx"}, false, "\nx"},
		{"the end line goes onto a full page", {full}, true, full + kEndLine},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		movora_Run window("true");
		for (const std::string &chunk : c.chunks)
			window.getData(chunk);
		if (c.finished)
			window.fsckClosed(0);
		EXPECT_EQ(stateLabel(window)->getText(), c.shown);
	}
}

TEST_F(RunWindowTest, ShowsTheJobsOutputAndTheEndLine)
{
	// Each stream on its own: their order against each other is the pipes'.
	const struct { const char *command, *output; } cases[] = {
		{"printf 'one\\n'", "one\n"},
		{"printf 'two\\n' >&2", "two\n"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.command);
		const int from = (int)journal().size();
		int result = 0;
		std::string shown = runJobWindow(c.command, {"wait \"Application finished!\" 10", "EXIT"}, &result);
		EXPECT_EQ(shown, c.output + kEndLine);
		EXPECT_EQ(result, -1);  // left with EXIT, not closed by the job's end
		EXPECT_GE(journalIndex(std::string("debug ") + c.command + " opened", from), from);
		int start = journalIndex("child start ", from);
		EXPECT_GE(start, from);
		EXPECT_GT(journalIndex("child end ", start), start);
		EXPECT_GE(journalIndex("exec end \"Movora 0.51\"", from), from);
	}
}

TEST_F(RunWindowTest, ACommandThatCannotStartIsReportedAndClosesTheWindow)
{
	const eString saved = eConsoleAppContainer::shell;
	eConsoleAppContainer::shell = "/nonexistent/sh";
	int result = 0;
	std::string shown = runJobWindow("echo never", {"wait \"sorry, couldn't run\" 10", "OK"}, &result);
	eConsoleAppContainer::shell = saved;

	EXPECT_EQ(result, -1);
	EXPECT_EQ(shown, "");
	int box = journalIndex("messagebox \"Movora 0.51\" \"sorry, couldn't run echo never ..\" flags=0x81");
	EXPECT_GE(box, 0);
	EXPECT_GT(journalIndex("exec end \"Movora 0.51\"", box), box);
	EXPECT_EQ(journalIndex("child start"), -1);
	EXPECT_EQ(journalIndex("opened"), -1);
}

TEST_F(RunWindowTest, LeavingTheWindowEndsTheWholeJob)
{
	std::string shown = runJobWindow("echo started; sleep 30 & sleep 30", {"wait \"started\" 10", "EXIT"});

	EXPECT_EQ(shown.find("Application finished!"), std::string::npos);
	int start = journalIndex("child start ");
	ASSERT_GE(start, 0);
	pid_t pid = atoi(journal()[start].c_str() + strlen("child start "));
	ASSERT_GT(pid, 0);
	EXPECT_GE(journalIndex("child killed " + std::to_string(pid)), 0);
	EXPECT_EQ(journalIndex("child end "), -1);
	EXPECT_TRUE(groupEnded(pid));
}

// The progress is asked on a thread of its own. Leaving the window while
// it runs stops it and waits for it, so it never outlives the window, and
// its late answer goes nowhere; the remote's keys are answered meanwhile.
TEST_F(RunWindowTest, LeavingTheWindowWhileItsProgressIsAskedStopsAndAwaitsTheQuestion)
{
	// What the question shares with the test outlives the window.
	struct Seen
	{
		std::atomic<int> asked{0};
		std::atomic<bool> stopped{false};
		std::atomic<bool> returned{false};
	};
	auto seen = std::make_shared<Seen>();
	const JobProgress question = [seen](const std::atomic<bool> &stop) {
		++seen->asked;
		// Far longer than the test: only the window's end ends it.
		for (int i = 0; i < 60000 && !stop; ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		seen->stopped = stop.load();
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
		seen->returned = true;
		return eString("late answer\n");
	};
	bool returnedWhenLeft = false;
	const auto keysFrom = [](int n) {
		std::vector<std::string> keys = {"wait \"started\" 10", "sleep " + std::to_string(movora_Run::kProgressSeconds + 1)};
		for (int i = 0; i < n; ++i)
			keys.push_back("UP");
		keys.push_back("EXIT");
		return keys;
	};
	RunResult run = runScript(keysFrom(5), [&] {
		JobOutcome job = movora_Run::runJob("echo started; sleep 30", question);
		returnedWhenLeft = seen->returned;
		EXPECT_TRUE(job.started);
		EXPECT_FALSE(job.finished);
		return 0;
	});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_EQ(seen->asked, 1);
	EXPECT_TRUE(seen->stopped);
	EXPECT_TRUE(returnedWhenLeft);
	EXPECT_EQ(run.screenWith("late answer"), "");
	// Keys reached the window while the question ran.
	const int begins = journalIndex("[Movora] progress walk begins");
	ASSERT_GE(begins, 0);
	const int up = journalIndex("key UP", begins);
	EXPECT_GT(up, begins);
	EXPECT_GT(journalIndex("[Movora] progress walk stopped", up), up);
}

} // namespace

namespace
{

// The window as it is, recording the host's cancel flag right after the
// window's own handling of the start and the end of its modal run. It
// clears the flag in between, so each 1 is the window's own doing.
class CancelFlagProbe : public movora_Run
{
public:
	using movora_Run::movora_Run;
	int atBegin = -1, atEnd = -1;
	int eventHandler(const eWidgetEvent &event) override
	{
		if (event.type == eWidgetEvent::execBegin || event.type == eWidgetEvent::execDone)
			eWindow::globCancel = 0;
		const int result = movora_Run::eventHandler(event);
		if (event.type == eWidgetEvent::execBegin)
			atBegin = eWindow::globCancel;
		else if (event.type == eWidgetEvent::execDone)
			atEnd = eWindow::globCancel;
		return result;
	}
};

TEST_F(RunWindowTest, TheCancelFlagIsSetAtTheStartAndTheEndOfTheRun)
{
	struct Case { const char *name; const char *shell; std::vector<std::string> keys; };
	const std::vector<Case> cases = {
		{"a job that runs", "/bin/sh", {"wait \"Application finished!\" 10", "EXIT"}},
		{"a job that cannot start", "/nonexistent/sh", {"wait \"sorry, couldn't run\" 10", "OK"}},
	};
	const eString saved = eConsoleAppContainer::shell;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		eConsoleAppContainer::shell = c.shell;
		int atBegin = -1, atEnd = -1;
		RunResult run = runScript(c.keys, [&] {
			CancelFlagProbe window("echo done");
			runModal(window);
			atBegin = window.atBegin;
			atEnd = window.atEnd;
			return 0;
		});
		eConsoleAppContainer::shell = saved;
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
		EXPECT_EQ(atBegin, 1);
		EXPECT_EQ(atEnd, 1);
	}
}

} // namespace
