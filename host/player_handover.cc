#include "player_handover.h"

#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>

#include "edebug.h"

namespace
{
using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point t)
{
	auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
	return ms < 0 ? 0 : (int)ms + 1;
}

int sooner(int a, int b)
{
	return a < 0 ? b : b < 0 ? a : a < b ? a : b;
}
}

PlayerHandover *PlayerHandover::getInstance()
{
	// Never destroyed: a hand-over may still be ending during exit.
	static PlayerHandover *handover = new PlayerHandover;
	return handover;
}

void PlayerHandover::remakeDamagedDevices()
{
	std::string why, again;
	{
		FrameBufferFile fb;
		if (!fb.open(frameBufferPath, &why))
		{
			if (FrameBufferFile::create(frameBufferPath, &again))
				eDebug("[host] the frame buffer was made anew: %s", why.c_str());
			else
				eDebug("[host] the frame buffer cannot be made anew: %s", again.c_str());
		}
	}
	{
		SoundDeviceFile sound;
		if (!sound.open(soundDevicePath, &why))
		{
			if (SoundDeviceFile::create(soundDevicePath, &again))
				eDebug("[host] the sound device was made anew: %s", why.c_str());
			else
				eDebug("[host] the sound device cannot be made anew: %s", again.c_str());
		}
	}
	struct stat st;
	if (lstat(remoteControlPath.c_str(), &st) < 0 || !S_ISFIFO(st.st_mode))
	{
		if (RemoteControlPipe::create(remoteControlPath, &again))
			eDebug("[host] the remote control %s was made anew", remoteControlPath.c_str());
		else
			eDebug("[host] the remote control cannot be made anew: %s", again.c_str());
	}
}

void PlayerHandover::begin()
{
	if (active_)
		return;
	std::string why;
	std::unique_lock<std::mutex> mapping(mapped_);
	if (!fb_.open(frameBufferPath, &why))
		eDebug("[host] the player's pictures cannot be shown: %s", why.c_str());
	{
		std::lock_guard<std::mutex> lock(keys_);
		if (!rc_.openForHost(remoteControlPath, &why))
			eDebug("[host] no keys reach the player: %s", why.c_str());
		else
			rc_.drain();
	}
	mapping.unlock();
	guiThread_ = std::this_thread::get_id();
	{
		std::lock_guard<std::mutex> lock(untoldLock_);
		untold_.clear();
	}
	stop_ = false;
	finished_ = false;
	active_ = true;
	if (onRunning)
		onRunning(true);
	thread_ = std::thread(&PlayerHandover::run, this);
}

void PlayerHandover::end()
{
	if (!active_)
		return;
	stop_ = true;
	// The thread may have looked at stop_ just before this and be about to
	// sleep on the frame buffer without a time limit: one wake could come
	// too early, so wake it until it has seen the flag.
	while (!finished_)
	{
		if (fb_.isOpen())
			fb_.wake();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	thread_.join();
	if (onRunning)
		onRunning(false);
	active_ = false;
	{
		std::lock_guard<std::mutex> lock(keys_);
		rc_.drain();
		rc_.close();
	}
	std::lock_guard<std::mutex> lock(mapped_);
	fb_.close();
}

bool PlayerHandover::sendKey(const std::string &name)
{
	std::lock_guard<std::mutex> lock(keys_);
	return active_ && rc_.sendKey(name);
}

bool PlayerHandover::copyPicture(std::vector<uint32_t> &out)
{
	std::lock_guard<std::mutex> lock(mapped_);
	if (!active_ || !fb_.isOpen())
		return false;
	fb_.copyPicture(out);
	for (uint32_t &p : out)
		p &= 0xffffff;
	return true;
}

void PlayerHandover::setFrameListener(const std::string &name, FrameListener listener)
{
	std::lock_guard<std::mutex> lock(hooks_);
	for (auto i = listeners_.begin(); i != listeners_.end(); ++i)
		if (i->first == name)
		{
			listeners_.erase(i);
			break;
		}
	if (listener)
		listeners_.emplace_back(name, std::move(listener));
}

void PlayerHandover::setTickHook(std::function<int()> hook)
{
	std::lock_guard<std::mutex> lock(hooks_);
	tick_ = std::move(hook);
}

int PlayerHandover::tick()
{
	std::lock_guard<std::mutex> lock(hooks_);
	return tick_ ? tick_() : -1;
}

void PlayerHandover::run()
{
	const auto interval = std::chrono::microseconds(1000000 / maxPicturesPerSecond);
	// The picture that was in the frame buffer before the player came is
	// not the player's: only a new one is shown.
	uint32_t shown = fb_.isOpen() ? fb_.sequence() : 0;
	Clock::time_point nextPicture = Clock::now();
	std::vector<uint32_t> picture;
	int tickDelay = tick();
	while (!stop_)
	{
		uint32_t seq = fb_.isOpen() ? fb_.sequence() : shown;
		bool drawing = seq & 1, fresh = !drawing && seq != shown;
		int wait = tickDelay;
		if (fresh)
			wait = sooner(wait, msUntil(nextPicture));
		if (drawing)
			wait = sooner(wait, 20);
		if (wait != 0)
		{
			if (fb_.isOpen())
				// A new picture, the end of one being drawn, the next tick
				// or end() wakes it.
				fb_.waitForChange(seq, wait);
			else
				std::this_thread::sleep_for(std::chrono::milliseconds(wait < 0 || wait > 50 ? 50 : wait));
		}
		if (stop_)
			break;
		seq = fb_.isOpen() ? fb_.sequence() : shown;
		Clock::time_point now = Clock::now();
		if (!(seq & 1) && seq != shown && now >= nextPicture)
		{
			shown = fb_.copyPicture(picture);
			for (uint32_t &p : picture)
				p &= 0xffffff;
			// Paced by the slots of the screen's rate, not from this moment:
			// a film at that very rate, whose pictures come a little early
			// or late, keeps every picture. A slow listener still drops
			// pictures rather than falling behind.
			nextPicture = std::max(nextPicture + interval, now + interval / 2);
			std::lock_guard<std::mutex> lock(hooks_);
			for (auto &l : listeners_)
				l.second(picture);
		}
		tickDelay = tick();
	}
	finished_ = true;
}

int PlayerHandover::signalOf(int status)
{
	if (status == -1)
		return 0;
	if (WIFSIGNALED(status))
		return WTERMSIG(status);
	// sh -c reports a command that a signal ended as 128 + its number; the
	// player line is a list, so the shell stays and only this tells.
	if (WIFEXITED(status) && WEXITSTATUS(status) > 128 && WEXITSTATUS(status) < 128 + NSIG)
		return WEXITSTATUS(status) - 128;
	return 0;
}

void PlayerHandover::commandEnded(const char *command, int status)
{
	// Only the player line: the command the plug-in runs on the GUI thread
	// while the screen is handed over. The first end by a signal counts
	// (the line after it, the key cache's removal, ends well).
	if (!active_ || std::this_thread::get_id() != guiThread_)
		return;
	const int sig = signalOf(status);
	if (!sig)
		return;
	const char *what = strsignal(sig);
	std::lock_guard<std::mutex> lock(untoldLock_);
	if (!untold_.empty())
		return;
	untold_ = std::string("The player stopped: ") + (what ? what : "a signal");
	eDebug("[host] %s (signal %d ended %s, which told nothing)", untold_.c_str(), sig, command);
}

void PlayerHandover::tellHowThePlayerEnded()
{
	std::string line;
	{
		std::lock_guard<std::mutex> lock(untoldLock_);
		line.swap(untold_);
	}
	if (!line.empty() && onPlayerStopped)
		onPlayerStopped(line);
}

// The plug-ins run the player with system(), which the host provides in
// front of the C library's (the host library comes before it in every
// lookup, the plug-ins' too): the same call, and the hand-over learns how
// the player ended, which the plug-in keeps to itself.
extern "C" __attribute__((visibility("default"))) int system(const char *command)
{
	using SystemCall = int (*)(const char *);
	static SystemCall next = (SystemCall)dlsym(RTLD_NEXT, "system");
	if (!next)
	{
		errno = ENOSYS;
		return -1;
	}
	const int status = next(command);
	if (command)
		PlayerHandover::getInstance()->commandEnded(command, status);
	return status;
}
