/*
 * Runs the GUI thread's event loop as one shared instance that keeps lists of notifiers and timers
 * and a stack of nesting levels. Notifiers and timers join and leave these lists through their
 * start and stop, and their destructors call stop, so a deleted object leaves them. Each round of
 * processOneEvent takes its poll timeout from the timers and the wake hook, polls over a copy of
 * the notifier list, and checks the live list again before each delivery, so a handler may stop or
 * delete another object. enterLoop pushes a level and runs rounds until that level is marked to
 * quit.
 */
#include "ebase.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>

#include "edebug.h"

namespace
{

long long nowMs()
{
	using namespace std::chrono;
	return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

template <class T>
bool contains(const std::vector<T *> &v, T *p)
{
	return std::find(v.begin(), v.end(), p) != v.end();
}

template <class T>
void erase(std::vector<T *> &v, T *p)
{
	auto i = std::find(v.begin(), v.end(), p);
	if (i != v.end())
		v.erase(i);
}

} // namespace

eMainloop *eMainloop::getInstance()
{
	static eMainloop *loop = new eMainloop;
	return loop;
}

bool eMainloop::processOneEvent(int timeout_ms)
{
	long long now = nowMs();
	int timeout = timeout_ms;
	// Keeps the shortest wish: a negative one counts as none, each is capped at 1000000 ms so the
	// cast to int cannot overflow, and a caller's -1 gives way to any wish. Example: timeout -1, a
	// timer due in 30 ms and a hook answering 0 give 0.
	auto shorten = [&timeout](long long ms) {
		if (ms < 0)
			return;
		if (ms > 1000000)
			ms = 1000000;
		if (timeout < 0 || ms < timeout)
			timeout = (int)ms;
	};
	for (eTimer *t : timers_)
		shorten(std::max(0LL, t->due_ms - now));
	if (nextWakeHook)
		shorten(nextWakeHook());

	// A copy, as handlers may add or remove notifiers while it is walked; fds[i] stays paired with
	// watched[i].
	std::vector<eSocketNotifier *> watched(notifiers_);
	std::vector<pollfd> fds;
	fds.reserve(watched.size());
	for (eSocketNotifier *sn : watched)
		fds.push_back(pollfd{sn->getFD(), (short)sn->getRequested(), 0});

	// With no descriptor and no deadline poll would block forever, so the round reports that there
	// is nothing to wait for.
	if (fds.empty() && timeout < 0)
		return false;

	int ready = ::poll(fds.data(), fds.size(), timeout);
	if (ready < 0 && errno != EINTR)
		eDebug("[mainloop] poll: %m");

	if (ready > 0)
	{
		for (size_t i = 0; i < watched.size(); ++i)
		{
			eSocketNotifier *sn = watched[i];
			int events = fds[i].revents;
			// A handler before this one may have stopped or deleted it.
			if (!events || !contains(notifiers_, sn))
				continue;
			sn->activated(events);
			if ((events & POLLNVAL) && contains(notifiers_, sn))
			{
				// A closed descriptor would make every round return at once.
				eDebug("[mainloop] descriptor %d is not open; its notifier is stopped", fds[i].fd);
				sn->stop();
			}
		}
	}

	now = nowMs();
	// A fresh time after delivery; a repeating timer is rescheduled from now rather than from its
	// old due time, so a late round fires it once, not several times.
	std::vector<eTimer *> due(timers_);
	for (eTimer *t : due)
	{
		if (!contains(timers_, t) || t->due_ms > now)
			continue;
		if (t->single)
			t->stop();
		else
			t->due_ms = now + t->interval_ms;
		t->timeout();
	}
	return true;
}

int eMainloop::enterLoop()
{
	levels_.push_back(Level());
	level_ = (int)levels_.size();
	// An index, not a reference: a nested enterLoop pushes onto levels_ and may move its elements.
	size_t mine = levels_.size() - 1;
	while (!levels_[mine].quit)
	{
		bool waited = processOneEvent(-1);
		bool worked = idleHook ? idleHook() : false;
		if (!waited && !worked && !levels_[mine].quit)
		{
			// Nothing could ever end this loop: leave it rather than hang.
			eDebug("[mainloop] level %d has nothing to wait for; leaving it", (int)mine + 1);
			levels_[mine].quit = true;
			levels_[mine].code = -1;
		}
	}
	int code = levels_[mine].code;
	levels_.pop_back();
	level_ = (int)levels_.size();
	return code;
}

bool eMainloop::levelEnding() const
{
	// Outer levels count too: one marked by exitLevel stays marked while the levels inside it
	// still run.
	for (const Level &level : levels_)
		if (level.quit)
			return true;
	return false;
}

void eMainloop::exitLoop(int code)
{
	exitLevel(level_, code);
}

void eMainloop::exitLevel(int level, int code)
{
	// Level 0, with no loop running, and levels already left are ignored.
	if (level < 1 || level > (int)levels_.size())
		return;
	levels_[level - 1].quit = true;
	levels_[level - 1].code = code;
}

void eMainloop::addNotifier(eSocketNotifier *sn)
{
	if (!contains(notifiers_, sn))
		notifiers_.push_back(sn);
}

void eMainloop::removeNotifier(eSocketNotifier *sn)
{
	erase(notifiers_, sn);
}

void eMainloop::addTimer(eTimer *t)
{
	if (!contains(timers_, t))
		timers_.push_back(t);
}

void eMainloop::removeTimer(eTimer *t)
{
	erase(timers_, t);
}

eSocketNotifier::eSocketNotifier(eMainloop *loop, int fd, int requested, bool startnow)
	: loop_(loop ? loop : eMainloop::getInstance()), fd_(fd), requested_(requested)
{
	if (startnow)
		start();
}

eSocketNotifier::~eSocketNotifier()
{
	stop();
}

void eSocketNotifier::start()
{
	running_ = true;
	loop_->addNotifier(this);
}

void eSocketNotifier::stop()
{
	running_ = false;
	loop_->removeNotifier(this);
}

eTimer::eTimer(eMainloop *loop) : loop_(loop ? loop : eMainloop::getInstance())
{
}

eTimer::~eTimer()
{
	stop();
}

void eTimer::start(long msec, bool singleShot)
{
	if (msec < 0)
		msec = 0;
	interval_ms = msec;
	single = singleShot;
	due_ms = nowMs() + msec;
	active_ = true;
	loop_->addTimer(this);
}

void eTimer::stop()
{
	active_ = false;
	loop_->removeTimer(this);
}
