#include "key_queue.h"

#include <errno.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

KeyQueue::KeyQueue(size_t limit) : limit_(limit)
{
	// A semaphore: each read takes one input's wake-up, so the notifier
	// stays ready for as long as inputs wait.
	fd_ = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
}

KeyQueue::~KeyQueue()
{
	stop();
	if (fd_ >= 0)
		close(fd_);
}

bool KeyQueue::push(RemoteInput input)
{
	{
		std::lock_guard<std::mutex> lock(mutex_);
		if (fd_ < 0 || inputs_.size() >= limit_)
			return false;
		inputs_.push_back(std::move(input));
	}
	uint64_t one = 1;
	ssize_t n;
	do
		n = write(fd_, &one, sizeof one);
	while (n < 0 && errno == EINTR);
	return true;
}

size_t KeyQueue::waiting() const
{
	std::lock_guard<std::mutex> lock(mutex_);
	return inputs_.size();
}

bool KeyQueue::start(std::string *error)
{
	if (fd_ < 0)
	{
		if (error)
			*error = std::string("no eventfd for the key queue: ") + strerror(errno);
		return false;
	}
	if (notifier_)
		return true;
	eMainloop *loop = eMainloop::getInstance();
	notifier_ = new eSocketNotifier(loop, fd_, eSocketNotifier::Read);
	notifier_->activated.connect(sigc::mem_fun(*this, &KeyQueue::ready));
	retry_ = new eTimer(loop);
	retry_->timeout.connect(sigc::bind(sigc::mem_fun(*this, &KeyQueue::ready), 0));
	return true;
}

void KeyQueue::stop()
{
	delete notifier_;
	notifier_ = 0;
	delete retry_;
	retry_ = 0;
}

void KeyQueue::ready(int)
{
	if (!notifier_)
		return;
	if (eMainloop::getInstance()->levelEnding())
	{
		// Unread, the eventfd would wake every round: look again soon.
		notifier_->stop();
		retry_->start(10);
		return;
	}
	notifier_->start();
	uint64_t one;
	if (read(fd_, &one, sizeof one) != (ssize_t)sizeof one)
		return;
	RemoteInput input;
	{
		std::lock_guard<std::mutex> lock(mutex_);
		if (inputs_.empty())
			return;
		input = std::move(inputs_.front());
		inputs_.pop_front();
	}
	// It may run a modal window whose loop delivers the inputs after it.
	if (deliver)
		deliver(input);
}
