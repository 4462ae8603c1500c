#include "background_work.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <edebug.h>

BackgroundWork::BackgroundWork()
{
	fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (fd_ < 0)
	{
		eDebug("[Movora] no eventfd for work off the GUI thread: %s", strerror(errno));
		return;
	}
	notifier_ = new eSocketNotifier(eMainloop::getInstance(), fd_, eSocketNotifier::Read);
	CONNECT(notifier_->activated, SigC::slot(*this, &BackgroundWork::wake));
}

BackgroundWork::~BackgroundWork()
{
	stop();
	delete notifier_;
	if (fd_ >= 0)
		close(fd_);
}

bool BackgroundWork::start(Work work, Done done)
{
	if (busy_ || fd_ < 0)
		return false;
	busy_ = true;
	done_ = std::move(done);
	stop_ = false;
	thread_ = std::thread([this, work = std::move(work)] {
		work(stop_);
		// The eventfd's counter is the one thing the thread shares with the
		// GUI thread after this; the join gives the GUI thread the rest.
		uint64_t one = 1;
		if (write(fd_, &one, sizeof one) != (ssize_t)sizeof one)
			eDebug("[Movora] cannot wake the loop after work off the GUI thread: %s", strerror(errno));
	});
	return true;
}

bool BackgroundWork::waitFor(int ms)
{
	if (!busy_)
		return true;
	pollfd p = {fd_, POLLIN, 0};
	if (poll(&p, 1, ms) != 1)
		return false;
	finish();
	return true;
}

void BackgroundWork::stop()
{
	if (!thread_.joinable())
		return;
	stop_ = true;
	thread_.join();
	uint64_t count;
	if (read(fd_, &count, sizeof count) < 0 && errno != EAGAIN)
		eDebug("[Movora] cannot clear the wake of work off the GUI thread: %s", strerror(errno));
	busy_ = false;
	done_ = Done();
}

void BackgroundWork::wake(int)
{
	if (busy_)
		finish();
}

void BackgroundWork::finish()
{
	uint64_t count;
	if (read(fd_, &count, sizeof count) != (ssize_t)sizeof count)
		return;
	thread_.join();
	busy_ = false;
	// Done may start the next work, so it is moved out first.
	Done done = std::move(done_);
	done_ = Done();
	done();
}
