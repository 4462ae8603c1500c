#ifndef PLAYER_SOUND_DEVICE_SINK_H
#define PLAYER_SOUND_DEVICE_SINK_H

#include <stdint.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "sound_device_file.h"
#include "sound_sink.h"

struct SwrContext;

// The player's sound into the box's sound device (/dev/dsp0): every
// decoded piece is converted with libswresample to the device's 48 kHz
// stereo s16 and written with its film time, and the host's front-end
// plays it. While the front-end plays, the device's clock (the film time
// being heard) paces the pictures; while nobody plays, clock() answers
// false and nothing here ever waits.
class SoundDeviceSink : public SoundSink
{
public:
	SoundDeviceSink() = default;
	~SoundDeviceSink();
	SoundDeviceSink(const SoundDeviceSink &) = delete;
	SoundDeviceSink &operator=(const SoundDeviceSink &) = delete;

	// Maps the device; false with the reason (the film then plays
	// without sound).
	bool open(const std::string &path, std::string *error);

	void play(const AVFrame *frame, double seconds) override;
	bool clock(double *seconds) const override;
	void pause(bool paused) override;
	// Drops what is written and not yet heard, and what the converter
	// still holds.
	void flush() override;

	// How long a write may wait for room while the front-end plays: the
	// ring then holds more than two seconds ahead of what is heard, so
	// the wait only keeps the decoder from running further ahead.
	static constexpr int writeWaitMs = 100;

private:
	SoundDeviceFile device_;
	SwrContext *convert_ = 0;
	int inRate_ = 0, inFormat_ = -1;
	AVChannelLayout inLayout_ = {};
	std::vector<int16_t> buffer_;

	bool configure(const AVFrame *frame);
	void freeConverter();
	void rememberInput(const AVFrame *frame);
};

#endif
