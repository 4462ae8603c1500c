#ifndef PLAYER_SOUND_OUTPUT_H
#define PLAYER_SOUND_OUTPUT_H

struct AVFrame;

// Plays decoded sound through ALSA's default device. Where there is no
// sound device, open() fails quietly and the film plays without sound.
// Sound never holds the pictures up: what the device cannot take at once
// is dropped.
class SoundOutput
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
	void play(const AVFrame *frame);
	// Drops what is queued (pause, a jump).
	void stop();

private:
	void *pcm_ = 0;  // snd_pcm_t
	int rate_ = 0, channels_ = 0, format_ = -1;
	bool failed_ = false;
	bool reopen(const AVFrame *frame);
};

#endif
