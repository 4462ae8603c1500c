#include "disc_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "own_files.h"

namespace
{
// The names libdvdread opens in a DVD folder, in any case.
bool isDiscFile(const char *name)
{
	size_t n = strlen(name);
	if (n < 5 || name[n - 4] != '.')
		return false;
	const char *kind = name + n - 3;
	return strcasecmp(kind, "IFO") == 0 || strcasecmp(kind, "BUP") == 0 || strcasecmp(kind, "VOB") == 0;
}

// The first of the folder's disc files that is no regular file, as
// "FOLDER/NAME is KIND", or "".
std::string oddFileIn(const std::string &folder, const std::string &shownAs)
{
	int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return "";
	DIR *dir = fdopendir(fd);
	if (!dir)
	{
		close(fd);
		return "";
	}
	std::string odd;
	while (struct dirent *e = readdir(dir))
	{
		if (!isDiscFile(e->d_name))
			continue;
		const std::string name = shownAs + e->d_name;
		struct stat st;
		if (fstatat(fd, e->d_name, &st, 0) < 0)
		{
			// A link that leads nowhere (or round in a circle) is no file
			// either; a file that cannot be looked at is libdvdread's to
			// report.
			if (errno == ENOENT || errno == ELOOP)
				odd = name + " is a link to no file";
		}
		else if (!S_ISREG(st.st_mode))
			odd = name + " is " + unlikeAFile(st) + ", not a file";
		if (!odd.empty())
			break;
	}
	closedir(dir);
	return odd;
}
}

bool checkDiscFiles(const std::string &path, std::string *why)
{
	struct stat st;
	if (stat(path.c_str(), &st) < 0)
		return true;
	if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))
		return true;
	if (!S_ISDIR(st.st_mode))
	{
		size_t slash = path.find_last_of('/');
		const std::string name = slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
		*why = name + " is " + unlikeAFile(st) + ", not a disc image";
		return false;
	}
	// Where libdvdread looks for the files: the folder itself, then its
	// VIDEO_TS, then its video_ts.
	const std::string base = path == "/" ? "" : path;
	const struct { std::string folder, shownAs; } places[] = {
		{path, ""}, {base + "/VIDEO_TS", "VIDEO_TS/"}, {base + "/video_ts", "video_ts/"}};
	for (const auto &place : places)
	{
		std::string odd = oddFileIn(place.folder, place.shownAs);
		if (!odd.empty())
		{
			*why = odd;
			return false;
		}
	}
	return true;
}
