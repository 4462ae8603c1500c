#ifndef STBHOST_FILM_SOUND_H
#define STBHOST_FILM_SOUND_H

#include <stdint.h>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "film_muxer.h"
#include "sound_device_file.h"

// The film's sound: read from the box's sound device in real time, as its
// one reader (silence where it gives nothing: paused, a still menu, no
// device), and coded as AAC. What it takes is what the page hears with the
// picture captured at that moment, so it tells the device it has heard it
// at once (`setHeard(0)`): the player paces its pictures by that.
class FilmSound
{
public:
	FilmSound() = default;
	FilmSound(const FilmSound &) = delete;
	FilmSound &operator=(const FilmSound &) = delete;
	~FilmSound();  // stops hearing

	bool open(int kbps, std::string *error);
	const AVCodecContext *context() const { return audio_; }
	// Starts reading the device at `path`; false with the reason (the
	// film is then silent).
	bool listen(const std::string &path, std::string *why);

	// The timeline begins two AAC frames of silence early, so that the
	// encoder's first packet (its priming, before the pictures' zero)
	// reaches the muxer before any picture and both are shifted alike.
	void prime(FilmMuxer &mux);
	// Reads the sound due by `dueFrames` since the start (silence for what
	// the device does not give) and codes every whole AAC frame of it.
	void readUntil(int64_t dueFrames, FilmMuxer &mux, uint64_t *heard, uint64_t *silent);

private:
	AVCodecContext *audio_ = nullptr;
	AVFrame *sound_ = nullptr;
	AVPacket *packet_ = nullptr;
	SoundDeviceFile dsp_;
	int64_t framesRead_ = 0;   // since the start, silence included
	int64_t framesCoded_ = 0;  // the AAC frames' timeline
	std::vector<int16_t> pending_;  // read, not yet coded (interleaved)
	bool failureTold_ = false;

	void encodePending(FilmMuxer &mux);
	void failed(const char *step, int code);
};

#endif
