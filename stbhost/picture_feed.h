#ifndef STBHOST_PICTURE_FEED_H
#define STBHOST_PICTURE_FEED_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The TV picture for the web: a thread of its own asks the source for the
// picture whenever it is told it may have changed, at most `maxPerSecond`
// times a second, and publishes it as an immutable PNG with a new version
// number only when its pixels differ from the last. Readers on any thread
// share the published bytes and never wait for the source or the encoder.
class PictureFeed
{
public:
	// Fills a 720x576 picture (0xRRGGBB, see picture_png.h); false with the
	// reason. Called on the feed's thread only.
	using Source = std::function<bool(std::vector<uint32_t> &pixels, std::string *error)>;

	struct Frame
	{
		uint64_t version = 0;                    // 0: no picture yet
		std::shared_ptr<const std::string> png;  // null with version 0
	};

	explicit PictureFeed(Source source, int maxPerSecond = 25);
	~PictureFeed();  // stops

	// Starts the thread, which takes a first picture at once.
	void start();
	// Ends the thread and wakes every waiting reader.
	void stop();

	// Any thread: the picture may have changed.
	void changed();

	// The latest picture.
	Frame current() const;
	// Waits until a picture newer than `seen` is published, the feed stops
	// or `timeout` passes; returns the latest picture then.
	Frame waitNewer(uint64_t seen, std::chrono::milliseconds timeout) const;
	bool stopped() const;

private:
	void run();
	Source source_;
	std::chrono::milliseconds interval_;
	mutable std::mutex mutex_;
	mutable std::condition_variable wake_;       // the thread: changed or stop
	mutable std::condition_variable published_;  // readers: a new frame or stop
	bool changed_ = false;
	bool stop_ = false;
	Frame frame_;
	std::thread thread_;
};

#endif
