#ifndef STBHOST_FILM_ENCODER_H
#define STBHOST_FILM_ENCODER_H

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "film_stream.h"

// The film for the web page: a thread of its own encodes the frame
// buffer's pictures (film_video.h: H.264) and the box's sound device
// (film_sound.h: read in real time, AAC) into fragmented MP4
// (film_muxer.h), one fragment per picture, published to a FilmStream. Both are stamped on the host's monotonic clock as they are
// captured. While it runs, it is the sound device's reader: the player
// paces its pictures by the sound it takes.
class FilmEncoder
{
public:
	struct Settings
	{
		std::string soundPath = "/dev/dsp0";  // missing: the film is silent
		int crf = 23;                         // quality while under the caps below
		int maxKbps = 2500;                   // the video's rate cap (VBV)
		int audioKbps = 128;
		int keyframeSeconds = 1;
		std::string preset = "veryfast";
		// Without a new picture for this long the last one is sent again,
		// so that the page's video goes on (a paused film, a still menu).
		std::chrono::milliseconds repeatAfter{200};
	};
	static constexpr int width = 720, height = 576;

	FilmEncoder(FilmStream &out, Settings settings);
	FilmEncoder(FilmStream &out) : FilmEncoder(out, Settings()) {}
	~FilmEncoder();  // stops

	// Opens the encoders and the muxer, publishes the init segment and
	// starts the thread; false with the reason. `first`, when given, is
	// the picture to start from (the frame buffer as it is now).
	bool start(const std::vector<uint32_t> *first, std::string *error);
	// Ends the thread, ends every watcher's stream and stops reading sound.
	void stop();
	bool running() const { return running_.load(); }

	// Any thread (the hand-over's frame listener): a new picture, 720x576
	// 0xRRGGBB, captured now. Only the newest waits for the encoder.
	void offerPicture(const std::vector<uint32_t> &pixels);

	struct Stats
	{
		uint64_t pictures = 0, repeated = 0, bytes = 0, soundFrames = 0, silentFrames = 0;
	};
	Stats stats() const;

private:
	struct Codec;
	void run();
	FilmStream &out_;
	Settings settings_;
	std::unique_ptr<Codec> codec_;
	std::thread thread_;
	std::atomic<bool> running_{false};
	mutable std::mutex mutex_;  // a leaf: the waiting picture, the stats and stop_
	std::condition_variable wake_;
	bool stop_ = false;
	std::vector<uint32_t> waiting_;
	std::chrono::steady_clock::time_point waitingAt_;
	bool hasWaiting_ = false;
	Stats stats_;
};

#endif
