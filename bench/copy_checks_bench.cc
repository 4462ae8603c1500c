// What the copy's checks cost, next to the copy they guard: the room check
// before it (sector 16 and statvfs), one progress tick while it runs (a
// walk of the copy), and the steps after it (the disc's files summed, the
// DVD-Video layout given to a lower-case read-only copy, the copy summed).
// The title here is a full single-layer DVD: 4.3 GB in sparse files, so
// the walks see the sizes of a real disc.

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

#include "disc_room.h"
#include "disc_volume.h"
#include "dvd_layout.h"
#include "tree_bytes.h"

namespace
{

const std::string kRoot = "/hdd/copy_checks_bench";  // the box's own disk: the machine's folders are read-only
const char *kFiles[] = {"video_ts.ifo", "video_ts.bup", "video_ts.vob", "vts_01_0.ifo", "vts_01_0.bup",
                        "vts_01_0.vob", "vts_01_1.vob", "vts_01_2.vob", "vts_01_3.vob", "vts_01_4.vob"};

void sized(const std::string &path, off_t size, mode_t mode)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (fd >= 0)
	{
		if (ftruncate(fd, size) != 0)
			abort();
		close(fd);
	}
	chmod(path.c_str(), mode);
}

// A disc's tree as the user-space mount shows it: lower case, read-only.
void lowerCaseCopy(const std::string &folder)
{
	system(("chmod -R u+w " + folder + " 2>/dev/null; rm -rf " + folder).c_str());
	mkdir(folder.c_str(), 0755);
	mkdir((folder + "/video_ts").c_str(), 0755);
	mkdir((folder + "/audio_ts").c_str(), 0555);
	for (const char *name : kFiles)
		sized(folder + "/video_ts/" + name, strstr(name, "_1") || strstr(name, "_2") || strstr(name, "_3") ||
		                                            strstr(name, "_4") ? 1073709056 : 12288, 0444);
	chmod((folder + "/video_ts").c_str(), 0555);
	chmod(folder.c_str(), 0555);
}

void RoomCheck(benchmark::State &state)
{
	mkdir(kRoot.c_str(), 0755);
	std::string image = kRoot + "/disc.iso";
	sized(image, 65536, 0644);
	for (auto _ : state)
	{
		bool known = false;
		benchmark::DoNotOptimize(readDiscVolume(image.c_str()).bytes < freeBytes(kRoot, &known));
	}
}
BENCHMARK(RoomCheck)->Unit(benchmark::kMicrosecond);

void ProgressTick(benchmark::State &state)
{
	mkdir(kRoot.c_str(), 0755);
	lowerCaseCopy(kRoot + "/copy");
	for (auto _ : state)
		benchmark::DoNotOptimize(treeBytes(kRoot + "/copy"));
	state.counters["bytes"] = (double)treeBytes(kRoot + "/copy");
}
BENCHMARK(ProgressTick)->Unit(benchmark::kMicrosecond);

void AfterTheCopy(benchmark::State &state)
{
	mkdir(kRoot.c_str(), 0755);
	lowerCaseCopy(kRoot + "/disc");
	for (auto _ : state)
	{
		state.PauseTiming();
		lowerCaseCopy(kRoot + "/copy");
		state.ResumeTiming();
		uint64_t disc = treeBytes(kRoot + "/disc");
		makeDvdLayout(kRoot + "/copy");
		bool known = false;
		benchmark::DoNotOptimize(disc - treeBytes(kRoot + "/copy") + freeBytes(kRoot, &known));
	}
	system(("chmod -R u+w " + kRoot + " 2>/dev/null; rm -rf " + kRoot).c_str());
}
BENCHMARK(AfterTheCopy)->Unit(benchmark::kMicrosecond);

} // namespace
