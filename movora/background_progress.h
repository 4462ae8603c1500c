#ifndef MOVORA_BACKGROUND_PROGRESS_H
#define MOVORA_BACKGROUND_PROGRESS_H

#include <functional>
#include <mutex>
#include <thread>

#include <ebase.h>
#include <estring.h>

// Asks a job's progress on a thread of its own, so that a long walk of a
// large or deep folder never holds up the GUI's loop (the remote control
// goes on answering); the answer comes back through the loop, on the GUI
// thread. At most one question runs at a time.
class BackgroundProgress : public SigC::Object
{
public:
	typedef std::function<eString()> Question;
	typedef std::function<void(const eString &)> Answered;

	// `question` runs on the worker thread: it may read files and log, and
	// touch no window, widget or host singleton. `answered` is called on the
	// GUI thread with its result.
	BackgroundProgress(Question question, Answered answered);
	// Waits for a question still running (never longer than one walk) and
	// drops its answer.
	~BackgroundProgress() override;

	// Starts the question unless one is still running; false then, or when
	// the loop cannot be woken from another thread (no eventfd).
	bool ask();
	// Whether a question is running, its answer not yet delivered.
	bool busy() const { return busy_; }

private:
	void wake(int);

	Question question_;
	Answered answered_;
	int fd_ = -1;
	eSocketNotifier *notifier_ = 0;
	std::thread thread_;
	bool busy_ = false;    // GUI thread only
	std::mutex mutex_;     // a leaf: guards answer_ alone
	eString answer_;
};

#endif
