#ifndef MOVORA_BACKGROUND_WORK_H
#define MOVORA_BACKGROUND_WORK_H

#include <atomic>
#include <functional>
#include <thread>

#include <ebase.h>

// Runs one piece of work at a time on a thread of its own, so that a long
// walk of a large or deep folder never holds up the GUI's loop (the remote
// control goes on answering); its end is told through the loop, on the GUI
// thread. Everything here is called on the GUI thread.
class BackgroundWork : public SigC::Object
{
public:
	// Runs on the worker thread: it may read files and log, and touch no
	// window, widget or host singleton. It should return soon once `stop`
	// is set; what it wrote then is thrown away.
	typedef std::function<void(const std::atomic<bool> &stop)> Work;
	// Runs on the GUI thread once the work has returned (its thread joined,
	// so everything it wrote is there to read).
	typedef std::function<void()> Done;

	BackgroundWork();
	// Stops a work still running, waits for it, and never calls its Done.
	~BackgroundWork() override;

	// Starts `work` unless one is still running; false then, or when the
	// loop cannot be woken from another thread (no eventfd).
	bool start(Work work, Done done);
	// Whether a work runs, its Done not yet called.
	bool busy() const { return busy_; }
	// Waits at most `ms` for the running work; when it has ended, calls its
	// Done here and returns true. Lets a short work end without a round of
	// the loop.
	bool waitFor(int ms);
	// Stops the running work and waits for it; its Done is never called.
	void stop();

private:
	void wake(int);
	void finish();

	int fd_ = -1;
	eSocketNotifier *notifier_ = 0;
	std::thread thread_;
	std::atomic<bool> stop_{false};
	Done done_;
	bool busy_ = false;
};

#endif
