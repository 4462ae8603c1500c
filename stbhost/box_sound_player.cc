#include "box_sound_player.h"

#include <alsa/asoundlib.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "edebug.h"

namespace
{
// ALSA's own complaints about a missing card would fill the log; the one
// line saying so is ours.
void quiet(const char *, int, const char *, int, const char *, ...)
{
}

double nowSeconds()
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Frames taken from the box's device at a time: 20 ms.
const size_t chunkFrames = SoundDeviceFile::rate / 50;
}

BoxSoundPlayer::BoxSoundPlayer(const std::string &pcm, const std::string &device) : pcmName_(pcm), devicePath_(device)
{
}

BoxSoundPlayer::~BoxSoundPlayer()
{
	stop();
}

void BoxSoundPlayer::tellOnce(const std::string &why)
{
	if (told_)
		return;
	told_ = true;
	eDebug("[sound] the film's sound is not played: %s", why.c_str());
}

void BoxSoundPlayer::start()
{
	if (thread_.joinable() || pcmName_ == "none")
		return;
	std::string why;
	if (!device_.open(devicePath_, &why))
	{
		tellOnce(why);
		return;
	}
	snd_lib_error_set_handler(quiet);
	snd_pcm_t *pcm = 0;
	int err = snd_pcm_open(&pcm, pcmName_.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
	if (err >= 0)
		err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, SoundDeviceFile::channels,
		                         SoundDeviceFile::rate, 1, latencyUs);
	if (err < 0)
	{
		if (pcm)
			snd_pcm_close(pcm);
		device_.close();
		tellOnce("no ALSA device \"" + pcmName_ + "\": " + snd_strerror(err));
		return;
	}
	pcm_ = pcm;
	stopping_ = false;
	eDebug("[sound] playing the box's sound on ALSA's \"%s\"", pcmName_.c_str());
	thread_ = std::thread(&BoxSoundPlayer::play, this);
}

void BoxSoundPlayer::stop()
{
	if (!thread_.joinable())
		return;
	stopping_ = true;
	device_.wake();
	thread_.join();
	device_.stopHearing();
	device_.close();
	snd_pcm_t *pcm = static_cast<snd_pcm_t *>(pcm_);
	snd_pcm_drop(pcm);
	snd_pcm_close(pcm);
	pcm_ = 0;
}

void BoxSoundPlayer::play()
{
	snd_pcm_t *pcm = static_cast<snd_pcm_t *>(pcm_);
	std::vector<int16_t> chunk(chunkFrames * SoundDeviceFile::channels);
	const double latency = latencyUs / 1e6 * SoundDeviceFile::rate;
	// A device that takes sound faster than it can play it (ALSA's null
	// and file plugins, some network sinks) would run the film ahead of
	// time: what was given is counted off by the wall clock, a little
	// faster than real time so that a real card's drift never trips it,
	// and nothing more is given while it holds more than the card should.
	double held = 0, at = nowSeconds();
	while (!stopping_)
	{
		const size_t n = device_.read(chunk.data(), chunkFrames, 20);
		if (n == 0)
			continue;  // paused, or nothing written yet: the card runs dry
		snd_pcm_sframes_t done = snd_pcm_writei(pcm, chunk.data(), n);
		if (done == -EPIPE || done == -ESTRPIPE || done == -EBADFD)
		{
			// An underrun (a pause, a slow moment): start afresh.
			snd_pcm_prepare(pcm);
			done = snd_pcm_writei(pcm, chunk.data(), n);
		}
		if (done < 0)
		{
			eDebug("[sound] ALSA's \"%s\" failed: %s; the film goes on without sound", pcmName_.c_str(),
			       snd_strerror((int)done));
			break;
		}
		const double now = nowSeconds();
		held = std::max(0.0, held - (now - at) * SoundDeviceFile::rate * 1.01) + (double)done;
		at = now;
		if (held > latency)
		{
			struct timespec ts = {0, (long)((held - latency) / SoundDeviceFile::rate * 1e9)};
			nanosleep(&ts, 0);
			const double later = nowSeconds();
			held = std::max(0.0, held - (later - at) * SoundDeviceFile::rate * 1.01);
			at = later;
		}
		snd_pcm_sframes_t delay = 0;
		if (snd_pcm_delay(pcm, &delay) < 0 || delay < 0)
			delay = 0;
		device_.setHeard((uint32_t)std::max<double>((double)delay, held));
	}
}
