// The disc's navigation data as the player reads it. The input is one IFO
// file of an otherwise good disc with menus and two title sets (the
// fixture menu_dvd): its first title set's VTS_01_0.IFO, or, when
// it carries the disc's own identifier "DVDVIDEO-VMG", the VIDEO_TS.IFO
// (each written with its backup copy). The player's own steps follow, as
// vobplay takes them: checkNavigationData walks every program chain, and
// only a disc it lets through goes to libdvdnav through DiscNavigator,
// which opens it, plays a little of it, answers the still frames and waits
// and presses a menu's buttons. Nothing of ours may read outside what the
// disc gave, whatever the numbers in it say.
//
// The libraries are not ours to mend, and the player runs them in its own
// process, which the host survives. libdvdread 6.1.3 crashes on some
// broken IFO files (a double free of the title table, a NULL dereference in
// ifoRead_PGCIT), so each input is first opened by the library alone in a
// child process. libdvdnav aborts or crashes on some tables and can loop
// for good inside one call (the player's loop watch ends that), so
// DiscNavigator's part runs in a child too: an abort there, its time
// running out, or a crash whose innermost frame is in libdvdnav or
// libdvdread is the library's; any other end of the child is a fault
// found, and its sanitizer's report is shown.

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sanitizer/common_interface_defs.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disc_navigator.h"
#include "navigation_check.h"

namespace
{
// In the current folder: fuzz.sh runs each target in a work folder of its own.
const std::string kDisc = "disc";

std::string fixture(const char *name)
{
	std::ifstream in(std::string(SOURCE_DIR "/fixtures/menu_dvd/VIDEO_TS/") + name, std::ios::binary);
	std::stringstream all;
	all << in.rdbuf();
	if (all.str().empty())
		abort();
	return all.str();
}

void put(const std::string &name, const std::string &bytes)
{
	std::ofstream out(kDisc + "/VIDEO_TS/" + name, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), (std::streamsize)bytes.size());
	if (!out)
		abort();
}

std::string goodVmg, goodVts;

// A child's sanitizer report goes to `path` (PATH.PID), and the fuzzer's
// own crash handling, which would keep the input as a finding, is left to
// the parent.
void quietChild(const char *path)
{
	__sanitizer_set_death_callback(0);
	__sanitizer_set_report_path(path);
}

// Waits for a child; its status, or -1.
int statusOf(pid_t pid)
{
	int status = 0;
	if (pid <= 0)
		return -1;
	// libFuzzer's timer interrupts the wait every second.
	pid_t ended;
	while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR)
		;
	return ended == pid ? status : -1;
}

// Whether libdvdread opens the disc's tables, as checkNavigationData asks
// for them, without crashing.
bool libraryCopes()
{
	pid_t pid = fork();
	if (pid == 0)
	{
		quietChild("/dev/null");
		dvd_reader_t *dvd = DVDOpen(kDisc.c_str());
		int titleSets = 0;
		if (ifo_handle_t *vmg = dvd ? ifoOpen(dvd, 0) : 0)
		{
			titleSets = vmg->vmgi_mat ? vmg->vmgi_mat->vmg_nr_of_title_sets : 0;
			ifoClose(vmg);
		}
		for (int n = 1; n <= titleSets && n <= 99; ++n)
			if (ifo_handle_t *vts = ifoOpen(dvd, n))
				ifoClose(vts);
		if (dvd)
			DVDClose(dvd);
		_exit(0);
	}
	int status = statusOf(pid);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The player's part on a disc it has checked: what Playback asks of the
// navigator, for a bounded number of steps.
void play()
{
	DiscNavigator disc;
	std::string error;
	if (!disc.open(kDisc, &error))
		return;
	std::vector<uint8_t> buffer(16 * 2048);
	static const RemoteKey directions[] = {remoteDown, remoteRight, remoteUp, remoteLeft};
	for (int step = 0; step < 64; ++step)
	{
		int n = disc.read(buffer.data(), (int)buffer.size());
		if (n < 0)
			return;
		if (n > 0)
			continue;
		(void)disc.inMenu();
		(void)disc.title();
		(void)disc.chapter();
		(void)disc.titleCount();
		(void)disc.chapterCount();
		(void)disc.seconds();
		(void)disc.titleSeconds();
		for (int a : disc.audioStreams())
		{
			(void)disc.audioLanguage(a);
			(void)disc.audioFormat(a);
		}
		for (int s : disc.subtitleStreams())
			(void)disc.subtitleLanguage(s);
		(void)disc.defaultAudioStream();
		(void)disc.activeSubpictureStream();
		int x0, y0, x1, y1;
		uint32_t colours[4];
		if (disc.hasButtons())
		{
			disc.moveSelection(directions[step % 4]);
			(void)disc.highlight(&x0, &y0, &x1, &y1, colours);
			if (step % 3 == 2)
				disc.activate();
		}
		switch (disc.breakKind())
		{
		case DiscNavigator::Still:
			disc.skipStill();
			break;
		case DiscNavigator::Wait:
			disc.skipWait();
			break;
		case DiscNavigator::Jump:
			disc.readOn();
			if (step == 8)
				(void)disc.nextChapter();
			if (step == 16)
				(void)disc.callMenu();
			if (step == 24)
				(void)disc.playTitle(1);
			break;
		default:
			return;
		}
	}
}

// Runs play() in a child process; aborts (a finding) when it ended in any
// way but a return, libdvdnav's own abort or its time running out.
void playInChild()
{
	const std::string report = "player-report";
	pid_t pid = fork();
	if (pid == 0)
	{
		quietChild(report.c_str());
		// libFuzzer's handler would take libdvdnav's abort for a crash of ours.
		signal(SIGABRT, SIG_DFL);
		signal(SIGALRM, SIG_DFL);
		alarm(3);
		play();
		_exit(0);
	}
	int status = statusOf(pid);
	const std::string file = report + "." + std::to_string(pid);
	std::ifstream in(file);
	std::stringstream text;
	text << in.rdbuf();
	unlink(file.c_str());
	if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
		return;
	if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGABRT || WTERMSIG(status) == SIGALRM))
		return;
	// The innermost frame of the report's first stack.
	const std::string all = text.str();
	size_t top = all.find("    #0 ");
	std::string frame = top == std::string::npos ? "" : all.substr(top, all.find('\n', top) - top);
	if (frame.find("/libdvdnav.so") != std::string::npos || frame.find("/libdvdread.so") != std::string::npos)
		return;
	fprintf(stderr, "the player's part ended with wait status %d\n%s", status, all.c_str());
	abort();
}
}

// libdvdread asks calloc for what a broken size field says (near 2^64) and
// copes with the NULL it gets: that is no fault of reading.
extern "C" const char *__asan_default_options()
{
	return "allocator_may_return_null=1";
}

// On some broken tables libdvdread loses a few bytes of its own; a leak of
// the player's would still be found.
extern "C" const char *__lsan_default_suppressions()
{
	return "leak:libdvdread.so\nleak:libdvdnav.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	// Nothing here decrypts, as in the player.
	setenv("DVDREAD_NOKEYS", "1", 0);
	mkdir(kDisc.c_str(), 0755);
	mkdir((kDisc + "/VIDEO_TS").c_str(), 0755);
	goodVmg = fixture("VIDEO_TS.IFO");
	goodVts = fixture("VTS_01_0.IFO");
	put("VTS_01_1.VOB", fixture("VTS_01_1.VOB"));
	put("VIDEO_TS.VOB", fixture("VIDEO_TS.VOB"));
	for (const char *name : {"VTS_02_0.IFO", "VTS_02_0.BUP", "VTS_02_1.VOB"})
		put(name, fixture(name));
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 64 * 1024)
		return 0;
	std::string ifo((const char *)data, size);
	bool isVmg = ifo.compare(0, 12, "DVDVIDEO-VMG") == 0;
	put("VIDEO_TS.IFO", isVmg ? ifo : goodVmg);
	put("VIDEO_TS.BUP", isVmg ? ifo : goodVmg);
	put("VTS_01_0.IFO", isVmg ? goodVts : ifo);
	put("VTS_01_0.BUP", isVmg ? goodVts : ifo);

	if (!libraryCopes())
		return 0;
	std::string why;
	if (!checkNavigationData(kDisc, &why))
		return 0;
	playInChild();
	return 0;
}
