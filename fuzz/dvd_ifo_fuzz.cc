// The disc's navigation data as the player reads it: the input is the
// title set's VTS_01_0.IFO of an otherwise good disc, written with its
// backup copy into a disc folder that the player opens, walks title by
// title and chapter by chapter, and reads a little of. Nothing may read
// outside what the disc gave, whatever the numbers in it say.
// libdvdread 6.1.3 itself crashes on some broken IFO files (a double free
// of the title table, a NULL dereference in ifoRead_PGCIT): that happens in
// the player's own process, which the host survives, and is not ours to
// mend. So each input is first opened by the library alone in a child
// process, and only one the library survives is walked by the player's
// code here. For the same reason the disc's VIDEO_TS.IFO stays good.

#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dvd_title.h"

namespace
{
// In the current folder: fuzz.sh runs each target in a work folder of its own.
const std::string kDisc = "disc";

std::string fixture(const char *name)
{
	std::ifstream in(std::string(SOURCE_DIR "/fixtures/tiny_dvd/VIDEO_TS/") + name, std::ios::binary);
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

std::string goodVmg;

// Whether libdvdread opens the disc's title set without crashing.
bool libraryCopes()
{
	pid_t pid = fork();
	if (pid == 0)
	{
		dvd_reader_t *dvd = DVDOpen(kDisc.c_str());
		ifo_handle_t *vts = dvd ? ifoOpen(dvd, 1) : 0;
		if (vts)
			ifoClose(vts);
		if (dvd)
			DVDClose(dvd);
		_exit(0);
	}
	int status = 0;
	return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
	return "leak:libdvdread.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	mkdir(kDisc.c_str(), 0755);
	mkdir((kDisc + "/VIDEO_TS").c_str(), 0755);
	goodVmg = fixture("VIDEO_TS.IFO");
	put("VTS_01_1.VOB", fixture("VTS_01_1.VOB"));
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 64 * 1024)
		return 0;
	std::string ifo((const char *)data, size);
	put("VIDEO_TS.IFO", goodVmg);
	put("VIDEO_TS.BUP", goodVmg);
	put("VTS_01_0.IFO", ifo);
	put("VTS_01_0.BUP", ifo);

	if (!libraryCopes())
		return 0;
	DvdTitle disc;
	std::string error;
	if (!disc.openDisc(kDisc, &error))
		return 0;
	std::vector<uint8_t> buffer(16 * 2048);
	for (int title = 1; title <= disc.titleCount() && title <= 4; ++title)
	{
		if (!disc.selectTitle(title, &error))
			continue;
		for (int chapter = 1; chapter <= disc.chapterCount() && chapter <= 8; ++chapter)
		{
			disc.seekChapter(chapter);
			(void)disc.chapter();
			(void)disc.chapterStart(chapter);
			disc.read(buffer.data(), (int)buffer.size());
		}
		(void)disc.seconds();
	}
	return 0;
}
