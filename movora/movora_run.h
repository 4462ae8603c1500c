#ifndef MOVORA_MOVORA_RUN_H
#define MOVORA_MOVORA_RUN_H

#include <atomic>
#include <functional>

#include <ebase.h>
#include <econsole.h>
#include <elabel.h>
#include <ewindow.h>

// How a job in the console window ended.
struct JobOutcome
{
	bool started = false;   // the command could be started at all
	bool finished = false;  // the command ended while the window was open
	int status = -1;        // its wait status, when it ended
};

// Called while a job runs, on a thread of its own (it may read files and
// log, and touch no widget); a non-empty result is shown as output. It
// should return soon once `stop` is set (the window is being left).
typedef std::function<eString(const std::atomic<bool> &stop)> JobProgress;

class BackgroundWork;

// The job console window: runs one command line as a child while its modal
// loop runs, and shows the output page by page in one label.
class movora_Run : public eWindow
{
	eLabel *state;
	eString command;
	eConsoleAppContainer *app;
	JobProgress progress;
	eTimer *ticker;
	BackgroundWork *asker;
	JobOutcome outcome;

	void tick();
	void progressAnswered(const eString &line);

public:
	// How often a job's progress is asked for.
	static constexpr int kProgressSeconds = 5;

	explicit movora_Run(eString command);
	~movora_Run() override;

	int eventHandler(const eWidgetEvent &event) override;
	void getData(eString chunk);
	void fsckClosed(int status);

	// Runs `command` in a console window: construct, show, exec, hide.
	// `progress`, when given, is asked every kProgressSeconds while the
	// command runs, off the GUI thread, so a slow answer never holds up the
	// remote; a question still running when the next is due is not asked
	// twice. Returns how the command ended.
	static JobOutcome runJob(const eString &command, const JobProgress &progress = JobProgress());
};

#endif
