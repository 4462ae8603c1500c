#ifndef HOST_EBASE_H
#define HOST_EBASE_H

#include <functional>
#include <vector>

#include "sigc_compat.h"

// The GUI thread's event loop: poll() over the watched descriptors, with
// timers. Loops nest: a modal window runs a nested loop until it is left.
class eSocketNotifier;
class eTimer;

class eMainloop
{
public:
	static eMainloop *getInstance();

	// Runs one round: waits at most timeout_ms (-1: until something happens)
	// for a descriptor, a timer or the next wake the nextWakeHook asks for,
	// then delivers the ready descriptors and the due timers. Returns false
	// when there was nothing at all to wait for.
	bool processOneEvent(int timeout_ms);

	// Runs rounds, each followed by one call of the idle hook, until
	// exitLoop is called for this nesting level; returns its code. A level
	// that has nothing left to wait for and no idle work is left with -1
	// rather than hang.
	int enterLoop();
	// Ends the innermost level.
	void exitLoop(int code);
	// Ends the given level (1: outermost) once the levels inside it end.
	void exitLevel(int level, int code);
	int loopLevel() const { return level_; }
	// Whether a level has been told to end and has not returned yet.
	bool levelEnding() const;

	// The two hooks the application above the loop installs (the host's are
	// HostApp::idle and HostApp::nextWakeMs, installed by HostApp). The loop
	// knows nothing else of it.
	//
	// idleHook: called after every round; runs the application's own work
	// (redraw, key-script steps) and returns true if it did any. Unset: none.
	std::function<bool()> idleHook;
	// nextWakeHook: before the loop sleeps, how soon the application wants
	// the next round, in ms: 0 at once, n at the latest after n ms, -1 no
	// wish (sleep until a descriptor or timer). Unset: no wish.
	std::function<int()> nextWakeHook;

	void addNotifier(eSocketNotifier *sn);
	void removeNotifier(eSocketNotifier *sn);
	void addTimer(eTimer *t);
	void removeTimer(eTimer *t);

private:
	std::vector<eSocketNotifier *> notifiers_;
	std::vector<eTimer *> timers_;
	struct Level { bool quit = false; int code = 0; };
	std::vector<Level> levels_;
	int level_ = 0;
};

// Watches one descriptor for the loop and signals when it is ready.
class eSocketNotifier : public SigC::Object
{
public:
	enum { Read = 1, Write = 4, Priority = 2, Hungup = 16, Error = 8 };
	eSocketNotifier(eMainloop *loop, int fd, int requested, bool startnow = true);
	~eSocketNotifier();

	// Virtual so that the host's watchdog notifier can journal them.
	virtual void start();
	virtual void stop();
	bool isRunning() const { return running_; }
	int getFD() const { return fd_; }
	int getRequested() const { return requested_; }

	SigC::Signal1<void, int> activated; // the poll events that were seen

private:
	eMainloop *loop_;
	int fd_, requested_;
	bool running_ = false;
};

// A timer of the loop; fires its signal on the GUI thread.
class eTimer : public SigC::Object
{
public:
	explicit eTimer(eMainloop *loop = eMainloop::getInstance());
	~eTimer();
	void start(long msec, bool singleShot = true);
	void stop();
	bool isActive() const { return active_; }

	SigC::Signal0<void> timeout;

	// internal: the loop's bookkeeping
	long long due_ms = 0;
	long interval_ms = 0;
	bool single = true;

private:
	eMainloop *loop_;
	bool active_ = false;
};

#endif
