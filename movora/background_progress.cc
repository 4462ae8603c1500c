/*
 * Runs a progress question on a worker thread and hands its answer back on the GUI thread. ask()
 * starts the thread, which stores the answer under mutex_ and then writes 1 to an eventfd. The
 * main loop's notifier sees the eventfd readable and calls wake(), which joins the thread, takes
 * the answer, clears busy_ and calls answered_. When no eventfd can be made, no notifier exists
 * and ask() refuses every question.
 */
#include "background_progress.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <edebug.h>

BackgroundProgress::BackgroundProgress(Question question, Answered answered)
	: question_(std::move(question)), answered_(std::move(answered))
{
	// EFD_NONBLOCK makes wake's read fail at once instead of blocking when the counter is already
	// zero.
	fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (fd_ < 0)
	{
		eDebug("[Movora] no eventfd for the job's progress: %s", strerror(errno));
		return;
	}
	notifier_ = new eSocketNotifier(eMainloop::getInstance(), fd_, eSocketNotifier::Read);
	CONNECT(notifier_->activated, SigC::slot(*this, &BackgroundProgress::wake));
}

BackgroundProgress::~BackgroundProgress()
{
	if (thread_.joinable())
		thread_.join();
	delete notifier_;
	if (fd_ >= 0)
		close(fd_);
}

bool BackgroundProgress::ask()
{
	if (busy_ || fd_ < 0)
		return false;
	// The last question has answered (busy_ is clear), so this never waits.
	if (thread_.joinable())
		thread_.join();
	busy_ = true;
	thread_ = std::thread([this] {
		eDebug("[Movora] progress walk begins");
		eString answer = question_();
		eDebug("[Movora] progress walk ends");
		{
			std::lock_guard<std::mutex> lock(mutex_);
			answer_ = std::move(answer);
		}
		uint64_t one = 1;
		if (write(fd_, &one, sizeof one) != (ssize_t)sizeof one)
			eDebug("[Movora] cannot wake the loop with the job's progress: %s", strerror(errno));
	});
	return true;
}

void BackgroundProgress::wake(int)
{
	uint64_t count;
	// Reading resets the counter to zero, so the notifier stops firing; a failed or short read
	// returns here and leaves busy_ set.
	if (read(fd_, &count, sizeof count) != (ssize_t)sizeof count)
		return;
	if (thread_.joinable())
		thread_.join();
	eString answer;
	{
		std::lock_guard<std::mutex> lock(mutex_);
		answer.swap(answer_);
	}
	// busy_ is cleared before answered_ runs, so the callback may call ask() again for the next
	// answer.
	busy_ = false;
	answered_(answer);
}
