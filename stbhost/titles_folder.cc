#include "titles_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

bool checkTitlesFolder(const std::string &path, std::string *error)
{
	const std::string named = "--titles " + path + ": ";
	// Not blocking and with O_DIRECTORY: a FIFO or a device is refused
	// before it is opened, so nothing waits for a writer or a disc.
	int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
	{
		int saved = errno;
		struct stat st;
		bool link = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
		if (link)
			*error = named + "a symbolic link; name the folder it leads to (the box follows no link there)";
		else if (saved == ENOENT)
			*error = named + "no such folder";
		else if (saved == ENOTDIR)
			*error = named + "not a folder";
		else
			*error = named + strerror(saved);
		return false;
	}
	// Reading the list is not enough: the titles in it are opened by name,
	// which needs the right to search the folder.
	int inside = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	int saved = errno;
	close(fd);
	if (inside < 0)
	{
		*error = named + strerror(saved);
		return false;
	}
	close(inside);
	return true;
}
