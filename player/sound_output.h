#ifndef PLAYER_SOUND_OUTPUT_H
#define PLAYER_SOUND_OUTPUT_H

#include "sound_sink.h"

// Plays decoded sound through ALSA's default device. Where there is no
// sound device, open() fails quietly and the film plays without sound.
// Sound never holds the pictures up: what the device cannot take at once
// is dropped. It keeps no clock: the pictures go by the wall clock.
class SoundOutput : public SoundSink
{
public:
	SoundOutput() = default;
	~SoundOutput();
	SoundOutput(const SoundOutput &) = delete;
	SoundOutput &operator=(const SoundOutput &) = delete;

	// Whether a sound device can be opened at all.
	static bool available();

	// Plays a decoded piece (opened on the first one, again when its
	// format changes).
	void play(const AVFrame *frame, double seconds) override;
	bool clock(double *seconds) const override { return false; }
	// Pausing drops what is queued, as a jump does.
	void pause(bool paused) override { flush(); }
	void flush() override;

private:
	void *pcm_ = 0;  // snd_pcm_t
	int rate_ = 0, channels_ = 0, format_ = -1;
	bool failed_ = false;
	bool reopen(const AVFrame *frame);
};

#endif
