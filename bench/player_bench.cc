// The player's cost on this machine, over the fixture's 720x576 MPEG-2
// title (100 pictures at 25 a second): decoding alone, decoding with the
// frame-buffer write, and with the terminal's half blocks as well; then the
// player program paced at 25 pictures a second with the host showing it in
// a terminal, the host asleep while nothing changes, and the time from
// EXIT to the player's return; on the film disc, the pictures against the
// sound heard and the player's share of a core with and without its sound
// device. "core" counters are the share of one core
// that the work takes at 25 pictures a second (1 = one whole core).
// Runs in the box the movie-list bench enters (its /dev has the devices).

#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <cmath>
#include <thread>

#include <benchmark/benchmark.h>

#include "devices.h"
#include "disc_navigator.h"
#include "dvd_title.h"
#include "frame_buffer_file.h"
#include "half_block_painter.h"
#include "clock.h"
#include "key_source.h"
#include "listening_card.h"
#include "picture_output.h"
#include "playback.h"
#include "player_handover.h"
#include "remote_control_pipe.h"
#include "sound_device_file.h"
#include "sound_device_sink.h"
#include "subpicture.h"
#include "title_decoder.h"

namespace
{
const char *const kFixture = SOURCE_DIR "/fixtures/tiny_dvd";

double cpuSeconds(int who)
{
	struct rusage ru;
	getrusage(who, &ru);
	return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double processCpu()
{
	struct timespec ts;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
	return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Decodes the whole title once, calling `each` with every picture.
template <class Each>
long decodeTitle(Each each, const char *discPath = kFixture)
{
	DvdTitle disc;
	std::string why;
	// libdvdread's banner about decryption goes to standard output, into
	// the bench's table.
	fflush(stdout);
	int out = dup(1), null = open("/dev/null", O_WRONLY);
	dup2(null, 1);
	bool opened = disc.openDisc(discPath, &why) && disc.selectTitle(1, &why);
	fflush(stdout);
	dup2(out, 1);
	close(out);
	close(null);
	if (!opened)
		return -1;
	TitleDecoder decoder(disc, false);
	if (!decoder.open(&why))
		return -1;
	long pictures = 0;
	for (TitleDecoder::Result r; (r = decoder.next()) != TitleDecoder::End && r != TitleDecoder::Failed;)
		if (r == TitleDecoder::Picture)
		{
			each(decoder.frame());
			++pictures;
		}
	return pictures;
}

// Runs the stages up to `stage`: 0 decoding, 1 + frame buffer, 2 + terminal.
void runStages(benchmark::State &state, int stage)
{
	setenv("DVDREAD_NOKEYS", "1", 1);
	std::string why;
	FrameBufferFile::create("/dev/fb0", &why);
	PictureOutput out;
	out.open("/dev/fb0", &why);
	FrameBufferFile fb;
	fb.open("/dev/fb0", &why);
	HalfBlockPainter painter;
	std::vector<uint32_t> picture;
	int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
	long pictures = 0;
	double cpuStart = processCpu();
	for (auto _ : state)
		pictures += decodeTitle([&](const AVFrame *frame) {
			if (stage < 1)
				return;
			out.show(frame, false, std::string());
			if (stage < 2)
				return;
			fb.copyPicture(picture);
			std::string text = painter.paint(picture, 160, 44, true);
			(void)!write(null, text.data(), text.size());
		});
	double cpu = processCpu() - cpuStart;
	close(null);
	state.SetItemsProcessed(pictures);
	state.counters["pictures/s"] = benchmark::Counter((double)pictures, benchmark::Counter::kIsRate);
	state.counters["core at 25/s"] = pictures > 0 ? cpu / pictures * 25 : -1;
}

void BM_DecodeOnly(benchmark::State &state) { runStages(state, 0); }
void BM_DecodeAndFrameBuffer(benchmark::State &state) { runStages(state, 1); }
void BM_DecodeFrameBufferAndTerminal(benchmark::State &state) { runStages(state, 2); }

// The film-sized disc (bench/make_film_dvd.sh, which `make bench` runs and
// names in MOVORA_FILM_DVD), else the small menu disc.
const char *filmDisc()
{
	const char *film = getenv("MOVORA_FILM_DVD");
	return film && *film ? film : SOURCE_DIR "/fixtures/menu_dvd";
}

// A subtitle of two lines (a third of its pixels lit) and a whole menu's
// button picture, as the decoder hands them over.
Subpicture subtitleLike(int w, int h, int x, int y)
{
	Subpicture sp;
	sp.x = x;
	sp.y = y;
	sp.w = w;
	sp.h = h;
	sp.codes.resize((size_t)w * h);
	for (size_t i = 0; i < sp.codes.size(); ++i)
		sp.codes[i] = (i * 7 / 5) % 3 == 0 ? 1 : 0;
	sp.colours[1] = 0xffffffff;
	return sp;
}

// Plays the film disc through its navigation, unpaced, calling `each` with
// every picture; with `subtitles` the disc's subtitle stream is decoded
// and drawn over every picture.
template <class Each>
long navigateFilm(PictureOutput *out, bool subtitles, Each each)
{
	DiscNavigator disc;
	std::string why;
	fflush(stdout);
	int saved = dup(1), null = open("/dev/null", O_WRONLY);
	dup2(null, 1);
	bool opened = disc.open(filmDisc(), &why);
	fflush(stdout);
	dup2(saved, 1);
	close(saved);
	close(null);
	if (!opened)
		return -1;
	TitleDecoder decoder(disc, false);
	if (!decoder.open(&why))
		return -1;
	decoder.setSubpictureStream(subtitles ? 0 : -1);
	long pictures = 0;
	for (;;)
	{
		decoder.setPalette(disc.palette());
		TitleDecoder::Result r = decoder.next();
		if (r == TitleDecoder::Failed)
			return -1;
		if (r == TitleDecoder::Subtitle && out)
			out->setSubpicture(decoder.subpicture());
		if (r == TitleDecoder::Picture)
		{
			each(decoder.frame());
			++pictures;
		}
		if (r != TitleDecoder::End)
			continue;
		if (disc.breakKind() == DiscNavigator::End || disc.breakKind() == DiscNavigator::Failed)
			return pictures;
		if (disc.breakKind() == DiscNavigator::Still)
			disc.skipStill();
		else if (disc.breakKind() == DiscNavigator::Wait)
			disc.skipWait();
		else
			disc.readOn();
		if (!decoder.open(&why))
			return -1;
	}
}

// The film disc: 0 decoding, 1 + drawing into the frame buffer, 2 + its
// subtitles decoded and blended over every picture, 3 + a menu's whole
// button picture with a highlight over every picture.
void runFilm(benchmark::State &state, int stage)
{
	std::string why;
	FrameBufferFile::create("/dev/fb0", &why);
	PictureOutput out;
	out.open("/dev/fb0", &why);
	if (stage == 3)
	{
		out.setSubpicture(subtitleLike(720, 576, 0, 0));
		uint32_t colours[4] = {0, 0xff3060ff, 0xffffffff, 0xff000000};
		out.setHighlight(true, 192, 232, 528, 328, colours);
	}
	long pictures = 0;
	double cpuStart = processCpu();
	for (auto _ : state)
		pictures += navigateFilm(stage >= 2 ? &out : 0, stage == 2, [&](const AVFrame *frame) {
			if (stage >= 1)
				out.show(frame, false, std::string());
			if (stage == 2)
				out.setSubpicture(subtitleLike(560, 80, 80, 430));  // a subtitle on every picture
		});
	double cpu = processCpu() - cpuStart;
	state.SetItemsProcessed(pictures);
	state.SetLabel(filmDisc());
	state.counters["core at 25/s"] = pictures > 0 ? cpu / pictures * 25 : -1;
}

void BM_FilmDecode(benchmark::State &state) { runFilm(state, 0); }
void BM_FilmDecodeAndFrameBuffer(benchmark::State &state) { runFilm(state, 1); }
void BM_FilmWithSubtitles(benchmark::State &state) { runFilm(state, 2); }
void BM_FilmWithMenuOverlay(benchmark::State &state) { runFilm(state, 3); }

pid_t startPlayerOn(const char *disc)
{
	pid_t pid = fork();
	if (pid == 0)
	{
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		dup2(null, 2);
		execl(BUILD_DIR "/vobplay", "vobplay", disc, (char *)0);
		_exit(127);
	}
	return pid;
}

// The player's two devices made anew in the bench's box, and held open as
// the host holds them while it hands the screen over.
struct PlayerDevices
{
	FrameBufferFile fb;
	RemoteControlPipe rc;
	PlayerDevices()
	{
		std::string why;
		FrameBufferFile::create("/dev/fb0", &why);
		RemoteControlPipe::create("/dev/rc0", &why);
		rc.openForHost("/dev/rc0", &why);
		fb.open("/dev/fb0", &why);
	}
};

uint32_t cornerPixel(FrameBufferFile &fb)
{
	std::vector<uint32_t> pixels;
	fb.copyPicture(pixels);
	return pixels[40 * 720 + 40] & 0xffffff;
}

// From the player's start (OK in the list hands over at once) to its first
// whole picture: the menu disc's first-play program and its notice.
void BM_OkInListToFirstPicture(benchmark::State &state)
{
	const std::string disc = state.range(0) ? filmDisc() : SOURCE_DIR "/fixtures/menu_dvd";
	state.SetLabel(disc);
	PlayerDevices devices;
	FrameBufferFile &fb = devices.fb;
	RemoteControlPipe &rc = devices.rc;
	for (auto _ : state)
	{
		uint32_t before = fb.sequence();
		auto start = std::chrono::steady_clock::now();
		pid_t pid = startPlayerOn(disc.c_str());
		while (fb.sequence() == before || (fb.sequence() & 1))
			fb.waitForChange(fb.sequence(), 5);
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		rc.sendKey("EXIT");
		waitpid(pid, 0, 0);
	}
}

// From OK on the menu's "Play" button to the feature's first picture (its
// black letterbox bar where the menu was green).
void BM_MenuOkToFeature(benchmark::State &state)
{
	PlayerDevices devices;
	FrameBufferFile &fb = devices.fb;
	RemoteControlPipe &rc = devices.rc;
	for (auto _ : state)
	{
		pid_t pid = startPlayerOn(SOURCE_DIR "/fixtures/menu_dvd");
		while (((cornerPixel(fb) >> 8) & 0xff) < 0x38)  // the notice, until the menu's green
			fb.waitForChange(fb.sequence(), 20);
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		auto start = std::chrono::steady_clock::now();
		rc.sendKey("OK");
		while (cornerPixel(fb) != 0)
			fb.waitForChange(fb.sequence(), 5);
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		rc.sendKey("EXIT");
		waitpid(pid, 0, 0);
	}
}

// BLUE (forward 1 min) two seconds into the film disc's title, to the
// first picture of the new place: the key's line is drawn at once over the
// old picture, and no picture of the old place follows it.
void BM_SeekOneMinute(benchmark::State &state)
{
	PlayerDevices devices;
	FrameBufferFile &fb = devices.fb;
	RemoteControlPipe &rc = devices.rc;
	state.SetLabel(filmDisc());
	for (auto _ : state)
	{
		pid_t pid = startPlayerOn(filmDisc());
		std::this_thread::sleep_for(std::chrono::seconds(2));
		auto whole = [&](uint32_t after) {
			while (fb.sequence() == after || (fb.sequence() & 1))
				fb.waitForChange(fb.sequence(), 5);
			return fb.sequence();
		};
		// Just after a picture landed, so that the next one to land is the
		// key's line and then the new place's first picture.
		uint32_t before = whole(fb.sequence() & ~1u);
		auto start = std::chrono::steady_clock::now();
		rc.sendKey("BLUE");
		whole(whole(before));
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		rc.sendKey("EXIT");
		waitpid(pid, 0, 0);
	}
}

// EXIT three seconds into the film disc's title, the player started again,
// and OK on its offer to go on: the time to the resumed picture (the key's
// line is drawn first, over the first-play picture).
void BM_ResumeToPicture(benchmark::State &state)
{
	PlayerDevices devices;
	FrameBufferFile &fb = devices.fb;
	RemoteControlPipe &rc = devices.rc;
	mkdir("/var/etc", 0755);
	state.SetLabel(filmDisc());
	auto whole = [&](uint32_t after) {
		while (fb.sequence() == after || (fb.sequence() & 1))
			fb.waitForChange(fb.sequence(), 5);
		return fb.sequence();
	};
	for (auto _ : state)
	{
		unlink("/var/etc/vobplay.resume");
		pid_t pid = startPlayerOn(filmDisc());
		std::this_thread::sleep_for(std::chrono::seconds(3));
		rc.sendKey("EXIT");
		waitpid(pid, 0, 0);
		pid = startPlayerOn(filmDisc());
		whole(fb.sequence() & ~1u);
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		uint32_t before = whole(fb.sequence() & ~1u);
		auto start = std::chrono::steady_clock::now();
		rc.sendKey("OK");
		whole(whole(before));
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		rc.sendKey("EXIT");
		waitpid(pid, 0, 0);
	}
}

pid_t startPlayer()
{
	pid_t pid = fork();
	if (pid == 0)
	{
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		dup2(null, 2);
		execl(BUILD_DIR "/vobplay", "vobplay", kFixture, (char *)0);
		_exit(127);
	}
	return pid;
}

// The player program paced at 25 pictures a second for its whole title,
// with the host's hand-over thread drawing every picture shown into a
// terminal (here /dev/null): the share of a core both take together.
void BM_PlayerPacedWithTerminal(benchmark::State &state)
{
	std::string why;
	FrameBufferFile::create("/dev/fb0", &why);
	RemoteControlPipe::create("/dev/rc0", &why);
	int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
	HalfBlockPainter painter;
	PlayerHandover *handover = PlayerHandover::getInstance();
	handover->setFrameListener("bench", [&](const std::vector<uint32_t> &p) {
		std::string text = painter.paint(p, 160, 44, true);
		(void)!write(null, text.data(), text.size());
	});
	double cores = 0;
	for (auto _ : state)
	{
		double childBefore = cpuSeconds(RUSAGE_CHILDREN), selfBefore = processCpu();
		auto start = std::chrono::steady_clock::now();
		fbClass::getInstance()->lock();
		pid_t pid = startPlayer();
		waitpid(pid, 0, 0);
		fbClass::getInstance()->unlock();
		double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		cores = (cpuSeconds(RUSAGE_CHILDREN) - childBefore + processCpu() - selfBefore) / wall;
		state.SetIterationTime(wall);
	}
	handover->setFrameListener("bench", nullptr);
	close(null);
	state.counters["cores"] = cores;
}

// The host while the player holds the screen and draws nothing: the
// hand-over thread sleeps.
void BM_HostIdleWhileHandedOver(benchmark::State &state)
{
	std::string why;
	FrameBufferFile::create("/dev/fb0", &why);
	double cpu = 0;
	for (auto _ : state)
	{
		fbClass::getInstance()->lock();
		double before = processCpu();
		std::this_thread::sleep_for(std::chrono::seconds(1));
		cpu = processCpu() - before;
		fbClass::getInstance()->unlock();
		state.SetIterationTime(1);
	}
	state.counters["cpu ms/s"] = cpu * 1000;
}

// From EXIT written into the remote control to the player's return.
void BM_ExitToReturn(benchmark::State &state)
{
	std::string why;
	FrameBufferFile::create("/dev/fb0", &why);
	RemoteControlPipe::create("/dev/rc0", &why);
	RemoteControlPipe rc;
	rc.openForHost("/dev/rc0", &why);
	for (auto _ : state)
	{
		pid_t pid = startPlayer();
		std::this_thread::sleep_for(std::chrono::milliseconds(800));
		auto start = std::chrono::steady_clock::now();
		rc.sendKey("EXIT");
		waitpid(pid, 0, 0);
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	}
}
}

namespace
{
// How long the sound benches play the film disc.
const double kSoundSeconds = 20;

// A disc played by the playback loop in this process for up to `seconds`
// (less if its program ends), its sound into the box's sound device, with
// a card standing in for the terminal's (100 ms of latency, as
// BoxSoundPlayer asks ALSA for): each picture's film time against the film
// time heard as it lands in the frame buffer, and the pictures dropped.
void soundSync(benchmark::State &state, const std::string &path, double seconds)
{
	setenv("DVDREAD_NOKEYS", "1", 1);
	std::string why;
	FrameBufferFile::create("/dev/fb0", &why);
	RemoteControlPipe::create("/dev/rc0", &why);
	SoundDeviceFile::create("/dev/dsp0", &why);
	std::vector<double> offsets;
	long shown = 0, dropped = 0;
	double played = 0;
	for (auto _ : state)
	{
		RemoteControlPipe rc, keys;
		rc.openForHost("/dev/rc0", &why);
		keys.openForPlayer("/dev/rc0", &why);
		FrameBufferFile fb;
		fb.open("/dev/fb0", &why);
		PictureOutput pictures;
		pictures.open("/dev/fb0", &why);
		DiscNavigator disc;
		SoundDeviceSink sink;
		if (!disc.open(path, &why) || !sink.open("/dev/dsp0", &why))
		{
			state.SkipWithError(why.c_str());
			return;
		}
		ListeningCard card("/dev/dsp0", SoundDeviceFile::rate / 10);
		PipeKeySource source(keys);
		SteadyClock clock;
		Playback playback(disc, pictures, source, &sink, clock);
		std::atomic<bool> done{false};
		std::thread player([&] { playback.run(); done = true; });
		auto start = std::chrono::steady_clock::now();
		auto until = start + std::chrono::milliseconds((int)(seconds * 1000));
		uint32_t seen = fb.sequence();
		while (!done && std::chrono::steady_clock::now() < until)
		{
			fb.waitForChange(seen, 50);
			uint32_t now = fb.sequence();
			double heard;
			if (now != seen && !(now & 1) && card.heard(&heard))
				offsets.push_back((playback.shownSeconds() - heard) * 1000);
			seen = now;
		}
		rc.sendKey("EXIT");
		player.join();
		played = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		state.SetIterationTime(played);
		shown += playback.shown();
		dropped += playback.dropped();
	}
	std::vector<double> size(offsets.size());
	std::transform(offsets.begin(), offsets.end(), size.begin(), [](double o) { return std::fabs(o); });
	std::sort(offsets.begin(), offsets.end());
	std::sort(size.begin(), size.end());
	auto at = [](const std::vector<double> &v, double q) { return v.empty() ? -1 : v[(size_t)(q * (v.size() - 1))]; };
	state.SetLabel(path);
	state.counters["median offset ms"] = at(offsets, 0.5);
	state.counters["p95 |offset| ms"] = at(size, 0.95);
	state.counters["max |offset| ms"] = at(size, 1.0);
	state.counters["pictures timed"] = (double)offsets.size();
	state.counters["dropped"] = (double)dropped;
	state.counters["shown"] = (double)shown;
}

void BM_FilmSoundSync(benchmark::State &state) { soundSync(state, filmDisc(), kSoundSeconds); }

// The small discs `make bench` authors (fixtures/make_player_discs.sh).
std::string authoredDisc(const char *name)
{
	return std::string(BUILD_DIR "/player_discs/") + name;
}

// The interlaced title (50 fields a second of a moving pattern, 6 Mbit/s)
// decoded and drawn into the frame buffer, as it is (0) and deinterlaced
// (1): the player's CPU seconds per minute of such a film.
void BM_InterlacedCpuPerMinute(benchmark::State &state)
{
	const std::string disc = authoredDisc("interlaced");
	std::string why;
	FrameBufferFile::create("/dev/fb0", &why);
	PictureOutput out;
	out.open("/dev/fb0", &why);
	out.setDeinterlacing(state.range(0) != 0);
	long pictures = 0;
	double cpuStart = processCpu();
	for (auto _ : state)
	{
		long n = decodeTitle([&](const AVFrame *frame) { out.show(frame, false, std::string()); }, disc.c_str());
		if (n < 0)
		{
			state.SkipWithError("no interlaced disc (make bench authors it)");
			return;
		}
		out.flush(std::string());
		pictures += n;
	}
	double cpu = processCpu() - cpuStart;
	state.SetItemsProcessed(pictures);
	state.SetLabel(state.range(0) ? "deinterlaced" : "as it is");
	state.counters["core at 25/s"] = pictures > 0 ? cpu / pictures * 25 : -1;
	state.counters["cpu s per min"] = pictures > 0 ? cpu / pictures * 25 * 60 : -1;
}

// Where the time line restarts while the sound is heard: a title of three
// separately encoded files (to its end), and a motion menu looping for
// 20 s. Goal: nothing dropped, no picture late by more than a frame.
void BM_SeamlessJoinsSoundSync(benchmark::State &state) { soundSync(state, authoredDisc("seamless"), 20); }
void BM_MotionMenuLoopSoundSync(benchmark::State &state) { soundSync(state, authoredDisc("motion_menu"), 20); }

// NTSC film (24 pictures a second with 3:2 pulldown flags) without a
// sound card: how long its 4 s take.
void BM_NtscFilmWallClock(benchmark::State &state)
{
	std::string why;
	FrameBufferFile::create("/dev/fb0", &why);
	RemoteControlPipe::create("/dev/rc0", &why);
	unlink("/dev/dsp0");
	for (auto _ : state)
	{
		auto start = std::chrono::steady_clock::now();
		pid_t pid = startPlayerOn(authoredDisc("ntsc_film").c_str());
		waitpid(pid, 0, 0);
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	}
	SoundDeviceFile::create("/dev/dsp0", &why);
}

// The player program on the film disc for kSoundSeconds: its share of a
// core with no sound device (the sound not decoded at all, as on a PC
// without a card before the box had a sound device), with the device and
// nobody listening, and with the device and a card listening.
void BM_PlayerFilmCpu(benchmark::State &state)
{
	const int mode = (int)state.range(0);
	std::string why;
	FrameBufferFile::create("/dev/fb0", &why);
	RemoteControlPipe::create("/dev/rc0", &why);
	RemoteControlPipe rc;
	rc.openForHost("/dev/rc0", &why);
	unlink("/dev/dsp0");
	if (mode > 0)
		SoundDeviceFile::create("/dev/dsp0", &why);
	double cores = 0;
	for (auto _ : state)
	{
		std::unique_ptr<ListeningCard> card(mode == 2 ? new ListeningCard("/dev/dsp0", SoundDeviceFile::rate / 10) : 0);
		double before = cpuSeconds(RUSAGE_CHILDREN);
		auto start = std::chrono::steady_clock::now();
		pid_t pid = startPlayerOn(filmDisc());
		std::this_thread::sleep_for(std::chrono::milliseconds((int)(kSoundSeconds * 1000)));
		rc.sendKey("EXIT");
		waitpid(pid, 0, 0);
		double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		cores = (cpuSeconds(RUSAGE_CHILDREN) - before) / wall;
		state.SetIterationTime(wall);
	}
	SoundDeviceFile::create("/dev/dsp0", &why);
	state.SetLabel(mode == 0 ? "no sound device" : mode == 1 ? "sound device, nobody listening" : "sound device, card listening");
	state.counters["player cores"] = cores;
}
}

BENCHMARK(BM_FilmSoundSync)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeamlessJoinsSoundSync)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotionMenuLoopSoundSync)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NtscFilmWallClock)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerFilmCpu)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterlacedCpuPerMinute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndFrameBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFrameBufferAndTerminal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerPacedWithTerminal)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostIdleWhileHandedOver)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitToReturn)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmDecode)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmDecodeAndFrameBuffer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmWithSubtitles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmWithMenuOverlay)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OkInListToFirstPicture)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResumeToPicture)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekOneMinute)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuOkToFeature)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
