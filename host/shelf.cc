#include "shelf.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace
{
const std::string kImage = ".iso", kRecord = ".disc";

bool endsWith(const std::string &s, const std::string &end)
{
	return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The kind recorded beside an image, by its first kind= line; an image
// without a record, or whose record names no kind, is pressed. The box's
// disc tools (disc.sh) hold that kind; the build takes it from there.
std::string kindOf(const std::string &record)
{
	std::ifstream in(record);
	std::string line;
	while (std::getline(in, line))
		if (line.compare(0, 5, "kind=") == 0)
			return line.size() > 5 ? line.substr(5) : PRESSED_KIND;
	return PRESSED_KIND;
}
}

Shelf::Shelf(const std::string &drive) : drive_(drive)
{
	size_t slash = drive.rfind('/');
	shelf_ = (slash == std::string::npos ? std::string(".") : drive.substr(0, slash)) + "/shelf";
}

bool Shelf::isVirtual() const
{
	// As the box's tools decide (disc.sh, is_virtual): a drive of the box's
	// drive folder that is not a block device, links followed, so that a
	// link to a block device (cdrom0 -> /dev/sr0) is a real drive. Anything
	// else is a real drive, or none, and no shelf of ours.
	const std::string drives = "/dev/cdroms/";
	if (drive_.compare(0, drives.size(), drives) != 0)
		return false;
	struct stat st;
	return stat(drive_.c_str(), &st) < 0 || !S_ISBLK(st.st_mode);
}

std::vector<Shelf::Disc> Shelf::discs() const
{
	std::vector<Disc> found;
	DIR *dir = opendir(shelf_.c_str());
	if (!dir)
		return found;
	while (struct dirent *e = readdir(dir))
	{
		std::string file = e->d_name;
		if (!endsWith(file, kImage) || file[0] == '.')
			continue;
		std::string name = file.substr(0, file.size() - kImage.size());
		found.push_back({name, kindOf(shelf_ + "/" + name + kRecord)});
	}
	closedir(dir);
	std::sort(found.begin(), found.end(), [](const Disc &a, const Disc &b) { return a.name < b.name; });
	return found;
}

std::string Shelf::inTray() const
{
	char to[PATH_MAX];
	ssize_t n = readlink(drive_.c_str(), to, sizeof to - 1);
	if (n <= 0)
		return "";
	std::string target(to, n);
	const std::string prefix = "shelf/";
	if (target.compare(0, prefix.size(), prefix) != 0 || !endsWith(target, kImage))
		return "";
	return target.substr(prefix.size(), target.size() - prefix.size() - kImage.size());
}

bool Shelf::insert(const std::string &name, std::string *error)
{
	if (name.empty() || name.find('/') != std::string::npos || access((shelf_ + "/" + name + kImage).c_str(), F_OK) != 0)
	{
		*error = "there is no disc '" + name + "' on the shelf " + shelf_;
		return false;
	}
	struct stat st;
	if (lstat(drive_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
	{
		*error = drive_ + " holds an image that is not from the shelf: eject it first";
		return false;
	}
	// A link made aside and renamed over the tray: a kill leaves the old
	// disc or the new one in the tray, never half of a change.
	std::string aside = drive_ + ".new";
	unlink(aside.c_str());
	if (symlink(("shelf/" + name + kImage).c_str(), aside.c_str()) < 0 || rename(aside.c_str(), drive_.c_str()) < 0)
	{
		*error = "cannot put the disc into " + drive_ + ": " + strerror(errno);
		unlink(aside.c_str());
		return false;
	}
	return true;
}
