/*
 * Runs a worker thread that looks at a picture source after change notices, at most once per
 * interval, skips unchanged pixels, and encodes and publishes the rest under a growing version
 * number. The flags and the current frame share one mutex; wake_ rouses the worker and published_
 * rouses readers. The destructor calls stop, which joins the thread.
 */
#include "picture_feed.h"

#include <stdio.h>

#include "picture_png.h"

// With 25 a second the interval is 40 ms; zero or a negative rate counts as one a second, which
// gives 1000 ms.
PictureFeed::PictureFeed(Source source, int maxPerSecond)
	: source_(std::move(source)), interval_(1000 / (maxPerSecond > 0 ? maxPerSecond : 1))
{
}

PictureFeed::~PictureFeed()
{
	stop();
}

void PictureFeed::start()
{
	std::lock_guard<std::mutex> lock(mutex_);
	// A second start while the thread runs does nothing.
	if (thread_.joinable())
		return;
	// Cleared here so that a feed can be started again after stop has joined its thread.
	stop_ = false;
	// Set so that the thread's first wait passes at once.
	changed_ = true;
	thread_ = std::thread(&PictureFeed::run, this);
}

void PictureFeed::stop()
{
	{
		std::lock_guard<std::mutex> lock(mutex_);
		stop_ = true;
	}
	wake_.notify_all();
	published_.notify_all();
	// Joined outside the lock, because run needs the mutex in order to see stop_.
	if (thread_.joinable())
		thread_.join();
}

void PictureFeed::changed()
{
	{
		std::lock_guard<std::mutex> lock(mutex_);
		changed_ = true;
	}
	wake_.notify_one();
}

PictureFeed::Frame PictureFeed::current() const
{
	std::lock_guard<std::mutex> lock(mutex_);
	return frame_;
}

PictureFeed::Frame PictureFeed::waitNewer(uint64_t seen, std::chrono::milliseconds timeout) const
{
	std::unique_lock<std::mutex> lock(mutex_);
	// The frame is returned on timeout or stop as well, so callers compare its version.
	published_.wait_for(lock, timeout, [&] { return stop_ || frame_.version > seen; });
	return frame_;
}

bool PictureFeed::stopped() const
{
	std::lock_guard<std::mutex> lock(mutex_);
	return stop_;
}

void PictureFeed::run()
{
	using Clock = std::chrono::steady_clock;
	std::vector<uint32_t> last, pixels;
	// Set one interval in the past so that the first picture is not delayed.
	Clock::time_point lastLook = Clock::now() - interval_;
	std::string failed;
	for (;;)
	{
		{
			std::unique_lock<std::mutex> lock(mutex_);
			wake_.wait(lock, [&] { return stop_ || changed_; });
			// A burst of changes within the interval makes one picture.
			wake_.wait_until(lock, lastLook + interval_, [&] { return stop_; });
			if (stop_)
				return;
			changed_ = false;
		}
		// The interval is counted from the start of a look, not its end.
		lastLook = Clock::now();
		std::string error;
		// After a failure changed_ is already clear, so the next look waits for a new notice.
		if (!source_(pixels, &error))
		{
			// Said once per cause, not at every change.
			if (error != failed)
				fprintf(stderr, "[stbhost] [web] no picture: %s\n", error.c_str());
			failed = error;
			continue;
		}
		failed.clear();
		if (pixels == last)
			continue;
		auto png = std::make_shared<std::string>();
		if (!encodePicturePng(pixels, png.get(), &error))
		{
			fprintf(stderr, "[stbhost] [web] cannot encode the picture: %s\n", error.c_str());
			continue;
		}
		// last keeps the new pixels; the old buffer is reused on the next call to the source.
		last.swap(pixels);
		{
			std::lock_guard<std::mutex> lock(mutex_);
			// Versions count up from 0, so the first published picture is 1.
			frame_.version++;
			frame_.png = std::move(png);
		}
		published_.notify_all();
	}
}
