#include "film_encoder.h"

#include <malloc.h>
#include <string.h>

extern "C" {
#include <libavutil/log.h>
}

#include "edebug.h"
#include "film_muxer.h"
#include "film_sound.h"
#include "film_video.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The sound is read in steps of this many milliseconds.
const int soundStepMs = 20;
}

// Everything FFmpeg: owned by the thread once it runs.
struct FilmEncoder::Codec
{
	FilmVideo video;
	FilmSound sound;
	FilmMuxer mux;
	Clock::time_point origin;
	int64_t lastVideoPts = -1;

	bool open(const Settings &s, std::string *error)
	{
		FilmVideo::Settings v;
		v.crf = s.crf;
		v.maxKbps = s.maxKbps;
		v.keyframeSeconds = s.keyframeSeconds;
		v.preset = s.preset;
		return video.open(v, error) && sound.open(s.audioKbps, error) &&
		       mux.open(video.context(), sound.context(), error);
	}

	void encodePicture(const std::vector<uint32_t> &pixels, Clock::time_point at)
	{
		int64_t pts = std::chrono::duration_cast<std::chrono::microseconds>(at - origin).count() * 9 / 100;
		// Two pictures a moment apart (the first one copied as the listener
		// brings the next) still get distinct times.
		if (pts < lastVideoPts + 90)
			pts = lastVideoPts + 90;
		lastVideoPts = pts;
		video.encode(pixels.data(), pts, mux);
	}

	void readSound(Clock::time_point now, Stats *stats)
	{
		int64_t due = std::chrono::duration_cast<std::chrono::microseconds>(now - origin).count() *
		              SoundDeviceFile::rate / 1000000;
		sound.readUntil(due, mux, &stats->soundFrames, &stats->silentFrames);
	}
};

FilmEncoder::FilmEncoder(FilmStream &out, Settings settings) : out_(out), settings_(std::move(settings))
{
}

FilmEncoder::~FilmEncoder()
{
	stop();
}

bool FilmEncoder::start(const std::vector<uint32_t> *first, std::string *error)
{
	if (running_)
		return true;
	// libx264's and the muxer's notes would fill the host's log.
	av_log_set_level(AV_LOG_ERROR);
	// The encoder's pictures and lookahead are big blocks, made anew at
	// each start. Left to itself the C library raises its threshold for
	// mapping such blocks after the first is freed, and keeps the next
	// ones in its heaps, which a film's start and stop leave full of holes:
	// the host grew by megabytes with every page that came and went. A
	// fixed threshold maps them, and gives them back as they are freed.
	static bool fixedThreshold = mallopt(M_MMAP_THRESHOLD, 256 * 1024);
	(void)fixedThreshold;
	std::unique_ptr<Codec> codec(new Codec);
	if (!codec->open(settings_, error))
		return false;
	std::string why;
	if (!codec->sound.listen(settings_.soundPath, &why))
		eDebug("[web] the film's sound cannot be read, so the page's film is silent: %s", why.c_str());
	codec->origin = Clock::now();
	out_.begin(codec->mux.take());
	codec->sound.prime(codec->mux);
	codec_ = std::move(codec);
	{
		std::lock_guard<std::mutex> lock(mutex_);
		stop_ = false;
		stats_ = Stats();
		hasWaiting_ = first && first->size() == (size_t)width * height;
		if (hasWaiting_)
		{
			waiting_ = *first;
			waitingAt_ = codec_->origin;
		}
	}
	running_ = true;
	thread_ = std::thread(&FilmEncoder::run, this);
	eDebug("[web] the film's encoder started");
	return true;
}

void FilmEncoder::stop()
{
	{
		std::lock_guard<std::mutex> lock(mutex_);
		stop_ = true;
	}
	wake_.notify_all();
	if (!thread_.joinable())
		return;
	thread_.join();
	out_.endWatchers();
	Stats s = stats();
	double seconds = std::chrono::duration<double>(Clock::now() - codec_->origin).count();
	eDebug("[web] the film's encoder stopped after %.1f s: %llu pictures (%llu repeated), %llu bytes", seconds,
	       (unsigned long long)s.pictures, (unsigned long long)s.repeated, (unsigned long long)s.bytes);
	codec_.reset();
	// What the encoder's thread freed in its heap goes back too.
	malloc_trim(0);
	running_ = false;
}

void FilmEncoder::offerPicture(const std::vector<uint32_t> &pixels)
{
	if (!running_ || pixels.size() != (size_t)width * height)
		return;
	{
		std::lock_guard<std::mutex> lock(mutex_);
		waiting_ = pixels;
		waitingAt_ = Clock::now();
		hasWaiting_ = true;
	}
	wake_.notify_all();
}

FilmEncoder::Stats FilmEncoder::stats() const
{
	std::lock_guard<std::mutex> lock(mutex_);
	return stats_;
}

void FilmEncoder::run()
{
	Codec &c = *codec_;
	std::vector<uint32_t> picture, last;
	Clock::time_point lastAt = c.origin;
	Clock::time_point nextSound = c.origin;
	for (;;)
	{
		Clock::time_point at;
		bool fresh = false;
		{
			std::unique_lock<std::mutex> lock(mutex_);
			wake_.wait_until(lock, nextSound, [&] { return stop_ || hasWaiting_; });
			if (stop_)
				break;
			if (hasWaiting_)
			{
				picture.swap(waiting_);
				at = waitingAt_;
				hasWaiting_ = false;
				fresh = true;
			}
		}
		Clock::time_point now = Clock::now();
		if (now >= nextSound)
		{
			nextSound += std::chrono::milliseconds(soundStepMs);
			// A step overslept is not made up for all at once.
			if (nextSound < now)
				nextSound = now + std::chrono::milliseconds(soundStepMs);
		}
		Stats s;
		c.readSound(fresh ? at : now, &s);
		bool repeat = !fresh && !last.empty() && now - lastAt >= settings_.repeatAfter;
		if (fresh)
		{
			c.encodePicture(picture, at);
			last.swap(picture);
			lastAt = at;
		}
		else if (repeat)
		{
			c.encodePicture(last, now);
			lastAt = now;
		}
		size_t bytes = 0;
		bool keyframe;
		if (c.video.takeFragment(&keyframe))
		{
			// One fragment per picture: a page shows it as soon as it arrives.
			c.mux.cut();
			std::string fragment = c.mux.take();
			bytes = fragment.size();
			if (!fragment.empty())
				out_.publish(fragment, keyframe);
		}
		std::lock_guard<std::mutex> lock(mutex_);
		stats_.pictures += fresh || repeat;
		stats_.repeated += repeat;
		stats_.bytes += bytes;
		stats_.soundFrames += s.soundFrames;
		stats_.silentFrames += s.silentFrames;
	}
}
