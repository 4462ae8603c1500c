#ifndef STBHOST_BOX_SOUND_PLAYER_H
#define STBHOST_BOX_SOUND_PLAYER_H

#include <atomic>
#include <string>
#include <thread>

#include "sound_device_file.h"

// Plays the box's sound device (/dev/dsp0) on one of the PC's ALSA
// devices while the player holds the screen, on a thread of its own, and
// tells the device after each write what the viewer hears now (what was
// taken less what the card still holds), so the player paces its pictures
// by the sound. Where no ALSA device can be opened it reads nothing, and
// says so in the log once.
class BoxSoundPlayer
{
public:
	// `pcm`: the ALSA device ("default", "hw:1", "file:'/tmp/a.raw',raw",
	// ...); "none" plays nothing. `device`: the box's sound device.
	explicit BoxSoundPlayer(const std::string &pcm = "default", const std::string &device = SoundDeviceFile::defaultPath());
	~BoxSoundPlayer();
	BoxSoundPlayer(const BoxSoundPlayer &) = delete;
	BoxSoundPlayer &operator=(const BoxSoundPlayer &) = delete;

	// On the GUI thread as the player takes the screen: opens the ALSA
	// device and the box's sound device and starts playing.
	void start();
	// On the GUI thread before the screen is given back: stops and joins
	// the thread, and tells the device that nobody plays any more.
	void stop();

	// How much sound the card is asked to hold: enough to ride over a
	// busy moment of the machine, little enough for OK to pause at once.
	static const unsigned latencyUs = 100000;

private:
	std::string pcmName_, devicePath_;
	void *pcm_ = 0;  // snd_pcm_t
	SoundDeviceFile device_;
	std::atomic<bool> stopping_{false};
	std::thread thread_;
	bool told_ = false;  // the log has said why there is no sound

	void play();
	void tellOnce(const std::string &why);
};

#endif
