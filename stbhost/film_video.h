#ifndef STBHOST_FILM_VIDEO_H
#define STBHOST_FILM_VIDEO_H

#include <stdint.h>

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "film_muxer.h"

// The film's pictures as H.264 (libx264: low latency, no B-frames, a
// keyframe every `keyframeSeconds` and no scene cut in between, so that a
// page can join at each; CRF under a VBV rate cap), from the frame
// buffer's 0xRRGGBB pixels. A picture's packet waits for the next one,
// which tells its duration: a fragment's last sample needs it, or the
// page's timeline would overlap or leave gaps.
class FilmVideo
{
public:
	static constexpr int width = 720, height = 576;
	struct Settings
	{
		int crf = 23;
		int maxKbps = 2500;
		int keyframeSeconds = 1;
		std::string preset = "veryfast";
	};

	FilmVideo() = default;
	FilmVideo(const FilmVideo &) = delete;
	FilmVideo &operator=(const FilmVideo &) = delete;
	~FilmVideo();

	bool open(const Settings &settings, std::string *error);
	const AVCodecContext *context() const { return video_; }

	// Codes one picture (width x height pixels) stamped `pts` (90 kHz) and
	// writes what the encoder gives back into `mux`. A picture it cannot
	// code is told once in the log, with what the page loses.
	void encode(const uint32_t *pixels, int64_t pts, FilmMuxer &mux);

	// Whether a picture went into the muxer since the last call, and
	// whether it is a keyframe; resets both.
	bool takeFragment(bool *keyframe);

private:
	AVCodecContext *video_ = nullptr;
	SwsContext *scale_ = nullptr;
	AVFrame *picture_ = nullptr;
	AVPacket *packet_ = nullptr, *held_ = nullptr;
	bool fragmentDone_ = false, keyframe_ = false;
	bool failureTold_ = false;

	void drain(FilmMuxer &mux);
	void failed(const char *step, int code);
};

#endif
