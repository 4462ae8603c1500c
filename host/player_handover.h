#ifndef HOST_PLAYER_HANDOVER_H
#define HOST_PLAYER_HANDOVER_H

#include <stdint.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame_buffer_file.h"
#include "remote_control_pipe.h"
#include "sound_device_file.h"

// While a plug-in has handed the frame buffer to the player, the GUI
// thread is blocked in system() until the player ends. This host thread
// does meanwhile what must go on: it shows the player's pictures (each new
// picture of the frame buffer device goes to the frame listeners, at most
// at the screen's rate, the newest one when a listener falls behind), runs
// the tick hook (the key script's steps), and carries keys into the
// remote-control device. It sleeps while nothing changes.
//
// Hand-off with the GUI thread: begin() and end() run on the GUI thread
// (from fbClass's lock change) and the thread lives strictly between them;
// listeners and the tick hook are set while no hand-over runs. The thread
// touches no GUI object.
class PlayerHandover
{
public:
	static PlayerHandover *getInstance();

	// The frame buffer has been handed over: maps the devices and starts
	// the thread. A missing device is logged; the thread still runs ticks.
	void begin();
	// Before a film (the frame buffer's lock, before the front-ends map the
	// sound device): a device that a program of the box replaced, removed
	// or scribbled over is made anew, and the log says which.
	void remakeDamagedDevices();
	// The frame buffer is back: stops and joins the thread, throws away
	// the keys the player left unread, unmaps the devices.
	void end();
	// The host's system() reports here how each command the GUI thread ran
	// ended. A command run while the screen is handed over (the player
	// line) that died of a signal, or whose shell says so (exit status
	// 128+N), told the viewer nothing: that is kept until the screen and
	// the remote control are back (tellHowThePlayerEnded).
	void commandEnded(const char *command, int status);
	// GUI thread, once neither the frame buffer nor the remote control is
	// locked: a kept "The player stopped: ..." is logged and handed to
	// onPlayerStopped, which shows it before the plug-in's list returns.
	void tellHowThePlayerEnded();
	std::function<void(const std::string &line)> onPlayerStopped;
	// What a wait status says of a signal: its number, or 0.
	static int signalOf(int status);

	// Whether a hand-over runs (any thread may ask).
	bool active() const { return active_.load(); }

	// Writes a key (its script name) into the remote-control device; false
	// when no hand-over runs or the name is no key. Any thread.
	bool sendKey(const std::string &name);

	// The player's newest complete picture (720x576, 0xRRGGBB); false when
	// no hand-over runs. Any thread, while active.
	bool copyPicture(std::vector<uint32_t> &out);

	// Called on the hand-over thread with each picture shown.
	using FrameListener = std::function<void(const std::vector<uint32_t> &picture)>;
	void setFrameListener(const std::string &name, FrameListener listener);  // null removes
	// Called on the hand-over thread after every wake-up; returns how soon
	// it wants the next call in ms (-1: only on the next picture).
	void setTickHook(std::function<int()> hook);
	// Called on the GUI thread with true just before the thread starts and
	// with false just after it has ended: where the application hands its
	// key script to the thread and takes it back.
	std::function<void(bool running)> onRunning;

	// At most this many pictures a second reach the listeners.
	static constexpr int maxPicturesPerSecond = 25;

	// Device paths (tests point them elsewhere).
	std::string frameBufferPath = FrameBufferFile::defaultPath();
	std::string remoteControlPath = RemoteControlPipe::defaultPath();
	std::string soundDevicePath = SoundDeviceFile::defaultPath();

private:
	PlayerHandover() = default;
	void run();
	int tick();

	FrameBufferFile fb_;
	RemoteControlPipe rc_;
	std::thread thread_;
	std::atomic<bool> active_{false};
	std::atomic<bool> stop_{false};
	std::atomic<bool> finished_{false};  // the thread has left run()
	std::mutex hooks_;
	std::mutex keys_;     // the remote control, which other threads write to
	std::mutex mapped_;   // the frame buffer's mapping, which other threads copy
	std::vector<std::pair<std::string, FrameListener>> listeners_;
	std::function<int()> tick_;
	std::thread::id guiThread_;   // the thread that began the hand-over
	std::mutex untoldLock_;
	std::string untold_;          // the player's end, not yet told
};

#endif
