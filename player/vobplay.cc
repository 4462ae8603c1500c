// vobplay: the player stand-in of the demo box. It takes one argument (a
// DVD folder, an ISO image or a device), reads the disc's titles with
// libdvdread (chapters and length of each from the program chains of the
// title sets) and shows them. On a terminal it waits until the viewer
// presses EXIT (Escape, Backspace or q); otherwise it returns at once, so
// that scripted runs never wait. It runs in the foreground, keeps its disc
// key cache in $DVDCSS_CACHE and appends "player vobplay ARG" to
// $STBHOST_JOURNAL when that is set.

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

namespace
{
struct Title
{
	int number = 0;
	int chapters = 0;
	int seconds = 0;
};

int bcd(unsigned char v)
{
	return (v >> 4) * 10 + (v & 0x0f);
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

bool readTitles(const std::string &path, std::vector<Title> &titles, std::string *error)
{
	dvd_reader_t *dvd = DVDOpen(path.c_str());
	if (!dvd)
	{
		*error = "no DVD can be read from " + path;
		return false;
	}
	ifo_handle_t *vmg = ifoOpen(dvd, 0);
	if (!vmg || !vmg->tt_srpt)
	{
		if (vmg)
			ifoClose(vmg);
		DVDClose(dvd);
		*error = "the disc has no readable VIDEO_TS.IFO";
		return false;
	}
	for (int t = 0; t < vmg->tt_srpt->nr_of_srpts; ++t)
	{
		const title_info_t &info = vmg->tt_srpt->title[t];
		Title title;
		title.number = t + 1;
		title.chapters = info.nr_of_ptts;
		ifo_handle_t *vts = ifoOpen(dvd, info.title_set_nr);
		if (vts && vts->vts_ptt_srpt && vts->vts_pgcit && info.vts_ttn >= 1
		    && info.vts_ttn <= vts->vts_ptt_srpt->nr_of_srpts && vts->vts_ptt_srpt->title[info.vts_ttn - 1].nr_of_ptts > 0)
		{
			int pgcn = vts->vts_ptt_srpt->title[info.vts_ttn - 1].ptt[0].pgcn;
			if (pgcn >= 1 && pgcn <= vts->vts_pgcit->nr_of_pgci_srp)
			{
				const dvd_time_t &time = vts->vts_pgcit->pgci_srp[pgcn - 1].pgc->playback_time;
				title.seconds = bcd(time.hour) * 3600 + bcd(time.minute) * 60 + bcd(time.second);
			}
		}
		if (vts)
			ifoClose(vts);
		titles.push_back(title);
	}
	ifoClose(vmg);
	DVDClose(dvd);
	return true;
}

void journal(const std::string &arg)
{
	const char *file = getenv("STBHOST_JOURNAL");
	if (!file || !*file)
		return;
	if (FILE *f = fopen(file, "a"))
	{
		fprintf(f, "player vobplay %s\n", arg.c_str());
		fclose(f);
	}
}

// The key cache a real player keeps: one file naming the disc it saw.
void keepCache(const std::string &path)
{
	const char *cache = getenv("DVDCSS_CACHE");
	if (!cache || !*cache)
		return;
	if (mkdir(cache, 0755) < 0 && errno != EEXIST)
		return;
	if (FILE *f = fopen((std::string(cache) + "/last-disc").c_str(), "w"))
	{
		fprintf(f, "%s\n", path.c_str());
		fclose(f);
	}
}

// Waits for Escape, Backspace or q; an arrow key's escape sequence is not
// an Escape.
void waitForExit()
{
	struct termios saved, raw;
	if (tcgetattr(0, &saved) < 0)
		return;
	raw = saved;
	raw.c_lflag &= ~(ICANON | ECHO);
	raw.c_cc[VMIN] = 1;
	raw.c_cc[VTIME] = 0;
	tcsetattr(0, TCSANOW, &raw);
	unsigned char c;
	while (read(0, &c, 1) == 1)
	{
		if (c == 'q' || c == 'Q' || c == 127 || c == 8)
			break;
		if (c == 27)
		{
			struct pollfd p = {0, POLLIN, 0};
			if (poll(&p, 1, 40) <= 0)
				break;
			unsigned char rest[16];
			if (read(0, rest, sizeof rest) <= 0)
				break;
		}
	}
	tcsetattr(0, TCSANOW, &saved);
}
}

int main(int argc, char **argv)
{
	if (argc != 2 || !*argv[1])
	{
		fprintf(stderr, "usage: vobplay DVD-FOLDER|IMAGE.iso|DEVICE\n");
		return 2;
	}
	std::string arg = argv[1];
	// A stand-in decrypts nothing: spare the viewer libdvdread's banner
	// about the missing decryption library.
	setenv("DVDREAD_NOKEYS", "1", 0);
	journal(arg);
	std::string path = discPath(arg);
	keepCache(path);

	bool terminal = isatty(0) && isatty(1);
	if (terminal)
		printf("\033[H\033[2J");
	printf("vobplay - DVD player stand-in\n\nDisc: %s\n\n", path.c_str());
	std::vector<Title> titles;
	std::string error;
	int status = 0;
	if (!readTitles(path, titles, &error))
	{
		printf("vobplay: %s\n", error.c_str());
		status = 1;
	}
	else
	{
		printf("%zu title%s\n", titles.size(), titles.size() == 1 ? "" : "s");
		for (const Title &t : titles)
			printf("  Title %2d: %3d chapter%s  %d:%02d:%02d\n", t.number, t.chapters, t.chapters == 1 ? " " : "s",
			       t.seconds / 3600, t.seconds / 60 % 60, t.seconds % 60);
	}
	if (terminal)
	{
		printf("\nThis stand-in shows the titles instead of playing them.\n"
		       "Press Esc, Backspace or q to return (EXIT on the remote control).\n");
		fflush(stdout);
		waitForExit();
		printf("\033[H\033[2J");
	}
	fflush(stdout);
	return status;
}
