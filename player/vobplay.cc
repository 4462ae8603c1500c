// vobplay: the box's DVD player. It takes one argument (a DVD folder, an
// ISO image or a drive), plays it as the disc's own navigation program says
// with libdvdnav (first play, menus, titles), decodes it with FFmpeg's
// libraries and draws it into the frame buffer /dev/fb0, taking its keys
// from the remote control /dev/rc0 (see playback.h); its sound goes into
// the box's sound device /dev/dsp0, with the film time of each piece. It runs in the
// foreground and returns at EXIT or at the end of the disc's program:
// 0 then, 1 when the disc cannot be played (after showing why for a few
// seconds), 2 for a wrong command line. It keeps its disc key cache in
// $DVDCSS_CACHE and appends "player vobplay ARG" and "player vobplay ended
// STATUS" (and "player vobplay cannot play: WHY" before a failure's end)
// to $STBHOST_JOURNAL when that is set. The player proper runs in a
// child process: should it die of a signal all the same (a library that
// aborts on a disc no check foresaw, a crash, a kill), this process shows
// "The player stopped: ..." as the player shows its own failures, appends
// "player vobplay stopped: ..." and returns 1. A disc whose files are not
// what they should be (a FIFO or a device in a VOB's place), or one call
// into the disc's library that waits longer than 20 seconds
// ($VOBPLAY_CALL_SECONDS sets another bound, for the tests), is a disc
// that cannot be played.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "clock.h"
#include "disc_navigator.h"
#include "key_source.h"
#include "own_files.h"
#include "picture_output.h"
#include "playback.h"
#include "player_settings.h"
#include "remote_control_pipe.h"
#include "remote_keys.h"
#include "sound_device_file.h"
#include "sound_device_sink.h"

namespace
{
// How long a message about an unplayable disc stays on the screen.
const int messageMs = 4000;

// A number of seconds from the environment (the tests' bounds), else
// `otherwise`.
double secondsFrom(const char *name, double otherwise)
{
	const char *text = getenv(name);
	if (!text || !*text)
		return otherwise;
	char *end = 0;
	double seconds = strtod(text, &end);
	return *end == '\0' && seconds > 0 && seconds <= 600 ? seconds : otherwise;
}

// A folder given as its VIDEO_TS folder or its VIDEO_TS.IFO file stands
// for the DVD folder that holds it.
std::string discPath(std::string path)
{
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	auto endsWith = [&](const char *tail) {
		size_t n = strlen(tail);
		return path.size() >= n && strcasecmp(path.c_str() + path.size() - n, tail) == 0;
	};
	if (endsWith("/VIDEO_TS.IFO"))
		path.erase(path.size() - strlen("/VIDEO_TS.IFO"));
	if (endsWith("/VIDEO_TS"))
		path.erase(path.size() - strlen("/VIDEO_TS"));
	return path.empty() ? "/" : path;
}

// The journal is appended to only where it is a regular file: a FIFO in
// its place would hold the player before it has shown anything.
void journal(const std::string &line)
{
	const char *file = getenv("STBHOST_JOURNAL");
	if (!file || !*file)
		return;
	int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
	if (fd < 0)
		return;
	struct stat st;
	const std::string text = "player vobplay " + line + "\n";
	if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && write(fd, text.data(), text.size()) < 0)
		fprintf(stderr, "vobplay: cannot write %s\n", file);
	close(fd);
}

// The key cache a real player keeps: one file naming the disc it saw.
void keepCache(const std::string &path)
{
	const char *cache = getenv("DVDCSS_CACHE");
	if (!cache || !*cache)
		return;
	if (mkdir(cache, 0755) < 0 && errno != EEXIST)
		return;
	bool told = false;
	writeOwnFile(std::string(cache) + "/last-disc", path + "\n", &told);
}

void waitForAnswer(RemoteControlPipe &keys);

// Shows why the disc cannot be played, until EXIT or OK or a few seconds
// have passed.
void showFailure(PictureOutput &pictures, RemoteControlPipe &keys, const std::string &why)
{
	fprintf(stderr, "vobplay: %s\n", why.c_str());
	journal("cannot play: " + why);
	pictures.showMessage({"This disc cannot be played", why});
	waitForAnswer(keys);
}

// A message stays until EXIT or OK or a few seconds have passed.
void waitForAnswer(RemoteControlPipe &keys)
{
	// VOBPLAY_MESSAGE_SECONDS: a test that the viewer's key ends it.
	auto until = std::chrono::steady_clock::now() +
	             std::chrono::milliseconds((long)(secondsFrom("VOBPLAY_MESSAGE_SECONDS", messageMs / 1000.0) * 1000));
	for (;;)
	{
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
		if (left.count() <= 0)
			return;
		if (!keys.isOpen())
		{
			// No remote control: nothing can end the message early.
			std::this_thread::sleep_for(left);
			return;
		}
		int key = remoteKeyFromName(keys.readKey((int)left.count()));
		if (key == remoteExit || key == remoteOk)
			return;
	}
}

int finish(int status)
{
	journal("ended " + std::to_string(status));
	return status;
}

double threadCpuSeconds(clockid_t clock)
{
	struct timespec ts;
	if (clock_gettime(clock, &ts) < 0)
		return 0;
	return ts.tv_sec + ts.tv_nsec / 1e9;
}

// A disc whose navigation program jumps in a circle without ever reaching
// a picture can keep libdvdnav busy inside one call for good; a file of
// the disc swapped for a FIFO after the player looked at it holds one call
// for good without burning anything. This thread watches the player's
// thread: once one call has burnt this much of a core (a slow drive waits,
// it does not burn), or has waited this long (a real drive spinning up
// takes several seconds, a scratched disc's retries some more), the disc
// is given up: the viewer is told why and the player returns 1. The
// player's thread is inside the library meanwhile; still, the watch shares
// none of its objects: it maps the frame buffer and opens the remote
// control anew for its message.
const double loopCpuSeconds = 1.0;
const double callWaitSeconds = 20.0;

// The longest wait of one call: callWaitSeconds, or the tests' shorter
// VOBPLAY_CALL_SECONDS.
double longestWait()
{
	return secondsFrom("VOBPLAY_CALL_SECONDS", callWaitSeconds);
}

long long steadyMs()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(
		std::chrono::steady_clock::now().time_since_epoch()).count();
}

class LoopWatch
{
public:
	explicit LoopWatch(DiscNavigator &disc) : waitMs_((long long)(longestWait() * 1000))
	{
		pthread_getcpuclockid(pthread_self(), &clock_);
		thread_ = std::thread([this, &disc] { watch(disc); });
	}
	~LoopWatch()
	{
		done_ = true;
		thread_.join();
	}

private:
	clockid_t clock_;
	const long long waitMs_;
	std::atomic<bool> done_{false};
	std::thread thread_;

	void watch(DiscNavigator &disc)
	{
		long long call = 0;
		double cpuAtStart = 0;
		while (!done_)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			long long now = disc.callStarted();
			if (now == 0 || now != call)
			{
				call = now;
				cpuAtStart = threadCpuSeconds(clock_);
				continue;
			}
			std::string failure;
			if (threadCpuSeconds(clock_) - cpuAtStart > loopCpuSeconds)
				failure = "its navigation program loops without showing a picture";
			else if (steadyMs() - call > waitMs_)
			{
				char text[80];
				snprintf(text, sizeof text, "it has not answered for %g seconds", waitMs_ / 1000.0);
				failure = text;
			}
			if (!failure.empty())
			{
				std::string why;
				PictureOutput pictures;
				pictures.open(FrameBufferFile::defaultPath(), &why);
				RemoteControlPipe keys;
				keys.openForPlayer(RemoteControlPipe::defaultPath(), &why);
				showFailure(pictures, keys, failure);
				_exit(finish(1));
			}
		}
	}
};
}

// Runs the player in a child and waits for it. Returns true in the child,
// which goes on as the player (and in this process when no child can be
// had); false in this process once the child has ended, with what to
// return in `status`.
bool watchOverThePlayer(int *status)
{
	// A player that aborts leaves no core file in its folder on the box.
	struct rlimit noCore = {0, 0};
	setrlimit(RLIMIT_CORE, &noCore);
	const pid_t watcher = getpid();
	fflush(0);
	const pid_t player = fork();
	if (player < 0)
		return true;
	if (player == 0)
	{
		// Never outlives the watcher: the host takes the screen back when
		// the watcher ends.
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (getppid() != watcher)
			_exit(1);
		return true;
	}
	// A stop meant for the player (the watcher is the process its caller
	// knows) goes to it, and its end is told like any other.
	sigset_t stops, before;
	sigemptyset(&stops);
	for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
		sigaddset(&stops, sig);
	sigprocmask(SIG_BLOCK, &stops, &before);
	int ended = 0;
	for (;;)
	{
		pid_t done = waitpid(player, &ended, WNOHANG);
		if (done == player || (done < 0 && errno != EINTR))
			break;
		struct timespec tick = {0, 50 * 1000 * 1000};
		int sig = sigtimedwait(&stops, 0, &tick);
		if (sig > 0)
			kill(player, sig);
	}
	sigprocmask(SIG_SETMASK, &before, 0);
	if (!WIFSIGNALED(ended))
	{
		*status = WIFEXITED(ended) ? WEXITSTATUS(ended) : 1;
		return false;
	}
	const char *what = strsignal(WTERMSIG(ended));
	const std::string line = std::string("The player stopped: ") + (what ? what : "a signal");
	fprintf(stderr, "vobplay: %s\n", line.c_str());
	journal("stopped: " + std::string(what ? what : "a signal"));
	std::string why;
	PictureOutput pictures;
	pictures.open(FrameBufferFile::defaultPath(), &why);
	RemoteControlPipe keys;
	if (keys.openForPlayer(RemoteControlPipe::defaultPath(), &why))
		keys.drain();  // the keys the player left unread are not an answer to this
	pictures.showMessage({line});
	waitForAnswer(keys);
	*status = finish(1);
	return false;
}

int main(int argc, char **argv)
{
	if (argc != 2 || !*argv[1])
	{
		fprintf(stderr, "usage: vobplay DVD-FOLDER|IMAGE.iso|DEVICE\n");
		return 2;
	}
	int watched = 0;
	if (!watchOverThePlayer(&watched))
		return watched;
	std::string arg = argv[1];
	// Nothing here decrypts: spare the log libdvdread's banner about the
	// missing decryption library.
	setenv("DVDREAD_NOKEYS", "1", 0);
	journal(arg);
	std::string path = discPath(arg);
	keepCache(path);

	std::string why;
	PictureOutput pictures;
	if (!pictures.open(FrameBufferFile::defaultPath(), &why))
		fprintf(stderr, "vobplay: no picture: %s\n", why.c_str());
	RemoteControlPipe keys;
	if (!keys.openForPlayer(RemoteControlPipe::defaultPath(), &why))
		fprintf(stderr, "vobplay: no remote control: %s\n", why.c_str());

	DiscNavigator disc;
	LoopWatch watch(disc);
	PlayerSettings settings = PlayerSettings::load();
	if (!disc.check(path, &why) || !disc.open(path, &why, settings.language))
	{
		showFailure(pictures, keys, why);
		return finish(1);
	}
	// The box's sound device; without it the film plays silent.
	SoundDeviceSink sound;
	bool withSound = sound.open(SoundDeviceFile::defaultPath(), &why);
	if (!withSound)
		fprintf(stderr, "vobplay: no sound: %s\n", why.c_str());
	PipeKeySource source(keys);
	SteadyClock clock;
	Playback playback(disc, pictures, source, withSound ? &sound : 0, clock);
	ResumePoints resume;
	playback.resume = &resume;
	int status = playback.run();
	if (status != 0)
		showFailure(pictures, keys, playback.error());
	fprintf(stderr, "vobplay: %ld pictures shown, %ld dropped\n", playback.shown(), playback.dropped());
	return finish(status);
}
