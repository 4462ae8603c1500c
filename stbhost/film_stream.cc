/*
 * Fans the film's pieces out to the pages watching it. Each watcher is a Ticket, a shared Watcher
 * with its own queue, all guarded by one mutex and woken by one condition variable. begin sets the
 * init segment, and publish queues one shared copy of each fragment for every watcher, starting at
 * a keyframe. next hands a watcher its init segment first and then its queue in order, while
 * endWatchers and close end them all. onWatchers gets the watcher count after the lock is
 * released.
 */
#include "film_stream.h"

#include <algorithm>

struct FilmStream::Watcher
{
	std::shared_ptr<const std::string> init;  // the init segment it has taken
	// Until a keyframe comes, publish drops this watcher's fragments, so its queue always starts
	// where a decoder can begin.
	bool waitKey = true;
	bool ended = false;
	std::deque<std::shared_ptr<const std::string>> queue;
	size_t bytes = 0;
	uint64_t dropped = 0;
};

FilmStream::FilmStream() : limits_(Limits())
{
}

FilmStream::FilmStream(Limits limits) : limits_(limits)
{
}

void FilmStream::open()
{
	std::lock_guard<std::mutex> lock(mutex_);
	open_ = true;
}

void FilmStream::close()
{
	{
		std::lock_guard<std::mutex> lock(mutex_);
		open_ = false;
		init_.reset();
		for (const Ticket &w : watchers_)
			w->ended = true;
	}
	wake_.notify_all();
}

bool FilmStream::isOpen() const
{
	std::lock_guard<std::mutex> lock(mutex_);
	return open_;
}

FilmStream::Ticket FilmStream::join(std::string *refusal)
{
	Ticket ticket;
	size_t count;
	{
		std::lock_guard<std::mutex> lock(mutex_);
		if (!open_)
		{
			*refusal = "no film is playing";
			return nullptr;
		}
		if (watchers_.size() >= limits_.watchers)
		{
			*refusal = "the film is already streamed to " + std::to_string(watchers_.size()) +
			           " pages, the most there may be; close one";
			return nullptr;
		}
		ticket = std::make_shared<Watcher>();
		watchers_.push_back(ticket);
		count = watchers_.size();
	}
	// Called outside the lock, so it may call back into the stream without deadlocking.
	if (onWatchers)
		onWatchers(count);
	return ticket;
}

void FilmStream::leave(const Ticket &ticket)
{
	size_t count;
	{
		std::lock_guard<std::mutex> lock(mutex_);
		auto it = std::find(watchers_.begin(), watchers_.end(), ticket);
		// An unknown or already removed ticket changes nothing and fires no callback.
		if (it == watchers_.end())
			return;
		watchers_.erase(it);
		count = watchers_.size();
	}
	if (onWatchers)
		onWatchers(count);
}

size_t FilmStream::watching() const
{
	std::lock_guard<std::mutex> lock(mutex_);
	return watchers_.size();
}

FilmStream::Next FilmStream::next(const Ticket &ticket, std::shared_ptr<const std::string> *piece,
                                  std::chrono::milliseconds timeout)
{
	std::unique_lock<std::mutex> lock(mutex_);
	Watcher &w = *ticket;
	auto ready = [&] { return w.ended || (!w.init && init_) || (w.init && !w.queue.empty()); };
	if (!wake_.wait_for(lock, timeout, ready))
		return Next::Timeout;
	// Ended is returned even while fragments are still queued.
	if (w.ended)
		return Next::Ended;
	if (!w.init)
	{
		*piece = w.init = init_;
		return Next::Data;
	}
	*piece = std::move(w.queue.front());
	w.queue.pop_front();
	w.bytes -= (*piece)->size();
	return Next::Data;
}

void FilmStream::begin(const std::string &init)
{
	{
		std::lock_guard<std::mutex> lock(mutex_);
		init_ = std::make_shared<const std::string>(init);
		for (const Ticket &w : watchers_)
		{
			// A watcher that took the old init segment cannot decode the new timeline, so it is
			// ended. One that has taken none gets the new init on its next call.
			if (w->init)
				w->ended = true;
			// What it holds belongs to the timeline that ended.
			w->queue.clear();
			w->bytes = 0;
			w->waitKey = true;
		}
	}
	wake_.notify_all();
}

void FilmStream::publish(const std::string &fragment, bool keyframe)
{
	auto shared = std::make_shared<const std::string>(fragment);
	{
		std::lock_guard<std::mutex> lock(mutex_);
		for (const Ticket &t : watchers_)
		{
			Watcher &w = *t;
			if (w.ended)
				continue;
			// Example: with fragments queued up to the limit, the next one moves them all into
			// dropped. Unless it is a keyframe it is dropped too, and the watcher resumes at the
			// next keyframe.
			if (w.bytes + shared->size() > limits_.queuedBytes)
			{
				// Too far behind: what it holds is stale anyway.
				w.dropped += w.queue.size();
				w.queue.clear();
				w.bytes = 0;
				w.waitKey = true;
			}
			if (w.waitKey && !keyframe)
			{
				++w.dropped;
				continue;
			}
			w.waitKey = false;
			w.queue.push_back(shared);
			w.bytes += shared->size();
		}
	}
	wake_.notify_all();
}

void FilmStream::endWatchers()
{
	{
		std::lock_guard<std::mutex> lock(mutex_);
		init_.reset();
		for (const Ticket &w : watchers_)
			w->ended = true;
	}
	wake_.notify_all();
}

size_t FilmStream::queuedBytes(const Ticket &ticket) const
{
	std::lock_guard<std::mutex> lock(mutex_);
	return ticket->bytes;
}

uint64_t FilmStream::dropped(const Ticket &ticket) const
{
	std::lock_guard<std::mutex> lock(mutex_);
	return ticket->dropped;
}
