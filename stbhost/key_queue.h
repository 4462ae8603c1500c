#ifndef STBHOST_KEY_QUEUE_H
#define STBHOST_KEY_QUEUE_H

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "ebase.h"
#include "remote_input.h"

// Carries presses from other threads (the web server's) into the GUI
// thread, in order: push() queues one and wakes the loop through an
// eventfd that a notifier watches; the loop hands them to `deliver` one per
// round, so the screen is redrawn between them. The GUI thread never waits
// for a pusher, and a pusher never waits for the GUI thread.
class KeyQueue : public SigC::Object
{
public:
	explicit KeyQueue(size_t limit = 256);
	~KeyQueue();  // stops

	// Any thread: queues the input; false when `limit` inputs already wait.
	bool push(RemoteInput input);
	// How many inputs wait.
	size_t waiting() const;

	// GUI thread: watches the queue in the host's loop; false with the
	// reason when no eventfd can be had.
	bool start(std::string *error);
	void stop();

	// Called on the GUI thread for each input. While a window's loop is
	// ending the input waits, so it reaches the window below, as a key
	// typed ahead in the terminal does.
	std::function<void(const RemoteInput &)> deliver;

private:
	void ready(int events);
	size_t limit_;
	mutable std::mutex mutex_;
	std::deque<RemoteInput> inputs_;
	int fd_ = -1;
	eSocketNotifier *notifier_ = 0;
	eTimer *retry_ = 0;
};

#endif
