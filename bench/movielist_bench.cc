// The movie list over a title folder of 10,000 entries, against a bare loop
// of the same system calls; and a key press on a long list against a short
// one. Runs inside a private box, so /hdd is the bench's own.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <box.h>
#include <econfig.h>
#include <ewidget.h>
#include <hostapp.h>
#include <journal.h>

#include "movora_view.h"
#include "settings.h"

namespace
{
const char *const kFolder = "/hdd/dvd";
const int kEntries = 10000;

void touch(const std::string &path)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (fd >= 0)
		close(fd);
}

// A quarter each: ISO images, DVD folders, folders without VIDEO_TS, other
// files.
void makeTitleFolder()
{
	mkdir("/hdd", 0755);
	mkdir(kFolder, 0755);
	char name[64];
	for (int i = 0; i < kEntries; ++i)
	{
		const std::string base = std::string(kFolder) + "/";
		switch (i % 4)
		{
		case 0:
			snprintf(name, sizeof name, "Image %05d.iso", i);
			touch(base + name);
			break;
		case 1:
			snprintf(name, sizeof name, "Film %05d", i);
			mkdir((base + name).c_str(), 0755);
			mkdir((base + name + "/VIDEO_TS").c_str(), 0755);
			break;
		case 2:
			snprintf(name, sizeof name, "Folder %05d", i);
			mkdir((base + name).c_str(), 0755);
			break;
		default:
			snprintf(name, sizeof name, "notes %05d.txt", i);
			touch(base + name);
			break;
		}
	}
}

// The bench binary runs in a box of its own, entered before main() while
// the process still has one thread; every bench of the binary shares it.
struct EnterBox
{
	EnterBox()
	{
		BoxOptions options;
		options.binds = {SOURCE_DIR, BUILD_DIR};
		std::string error;
		if (!enterBox(options, &error))
		{
			fprintf(stderr, "%s\n", error.c_str());
			exit(1);
		}
	}
} enterBoxFirst;

// The host logs every line to stderr, unbuffered: one write per line. The
// sink's speed is not the list's, so the log goes to /dev/null through a
// buffer (BENCH_UNBUFFERED_LOG=1 keeps one write per line).
class QuietLog
{
public:
	QuietLog() : saved_(dup(2))
	{
		fflush(stderr);
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 2);
		close(null);
		const char *unbuffered = getenv("BENCH_UNBUFFERED_LOG");
		if (!unbuffered || !*unbuffered)
			setvbuf(stderr, buffer_, _IOFBF, sizeof buffer_);
	}
	~QuietLog()
	{
		fflush(stderr);
		setvbuf(stderr, 0, _IONBF, 0);
		dup2(saved_, 2);
		close(saved_);
	}

private:
	int saved_;
	char buffer_[1 << 16];
};

// The main window, built once over the bench folder.
movora_View &mainWindow()
{
	static std::unique_ptr<movora_View> view;
	if (!view)
	{
		makeTitleFolder();
		mkdir("/var/etc", 0755);
		eConfig::getInstance()->load("/var/etc/stbhost.conf");
		view.reset(new movora_View);
	}
	return *view;
}

void BM_CreateMovieList(benchmark::State &state)
{
	QuietLog quiet;
	movora_View &view = mainWindow();
	for (auto _ : state)
	{
		view.create_movielist();
		Journal::clear();
	}
	state.counters["rows"] = view.list()->getCount();
}
BENCHMARK(BM_CreateMovieList)->Unit(benchmark::kMillisecond);

// The system calls the list is allowed: the scan, one stat per entry, at
// most two access calls per folder.
void BM_BareSystemCalls(benchmark::State &state)
{
	QuietLog quiet;
	mainWindow();
	long listed = 0;
	for (auto _ : state)
	{
		access(dvd_dev.c_str(), F_OK);
		struct dirent64 **entries = 0;
		const int count = scandir64(kFolder, &entries, 0, alphasort64);
		std::string path;
		for (int i = 0; i < count; ++i)
		{
			const char *name = entries[i]->d_name;
			if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0)
			{
				path = std::string(kFolder) + "/" + name;
				struct stat64 info;
				if (stat64(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
					if (access((path + "/VIDEO_TS").c_str(), F_OK) == 0
					    || access((path + "/video_ts").c_str(), F_OK) == 0)
						++listed;
			}
			free(entries[i]);
		}
		free(entries);
	}
	benchmark::DoNotOptimize(listed);
}
BENCHMARK(BM_BareSystemCalls)->Unit(benchmark::kMillisecond);

// DOWN delivered through the host and the screen drawn, on a list of
// state.range(0) rows.
void BM_KeyDown(benchmark::State &state)
{
	QuietLog quiet;
	movora_View &view = mainWindow();
	eListBox<eListBoxEntryText> *list = view.list();
	list->clearList();
	for (int i = 0; i < state.range(0); ++i)
		new eListBoxEntryText(list, "A title of the list", (void *)0, 0, "/hdd/dvd/A title of the list", 0);
	view.show();
	view.setFocus(list);
	HostApp *host = HostApp::getInstance();
	for (auto _ : state)
	{
		if (list->currentIndex() == list->getCount() - 1)
			list->setCurrentEntry(list->entryAt(0));
		host->deliverKey(KEY_DOWN);
		benchmark::DoNotOptimize(host->render());
	}
	view.hide();
	Journal::clear();
}
BENCHMARK(BM_KeyDown)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
}
