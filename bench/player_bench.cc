// The player's cost on this machine, over the fixture's 720x576 MPEG-2
// title (100 pictures at 25 a second): decoding alone, decoding with the
// frame-buffer write, and with the terminal's half blocks as well; then the
// player program paced at 25 pictures a second with the host showing it in
// a terminal, the host asleep while nothing changes, and the time from
// EXIT to the player's return. "core" counters are the share of one core
// that the work takes at 25 pictures a second (1 = one whole core).
// Runs in the box the movie-list bench enters (its /dev has the devices).

#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include "devices.h"
#include "dvd_title.h"
#include "frame_buffer_file.h"
#include "half_block_painter.h"
#include "picture_output.h"
#include "player_handover.h"
#include "remote_control_pipe.h"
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
long decodeTitle(Each each)
{
	DvdTitle disc;
	std::string why;
	// libdvdread's banner about decryption goes to standard output, into
	// the bench's table.
	fflush(stdout);
	int out = dup(1), null = open("/dev/null", O_WRONLY);
	dup2(null, 1);
	bool opened = disc.openDisc(kFixture, &why) && disc.selectTitle(1, &why);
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

BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndFrameBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFrameBufferAndTerminal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerPacedWithTerminal)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostIdleWhileHandedOver)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitToReturn)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
