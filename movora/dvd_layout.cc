#include "dvd_layout.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <edebug.h>

namespace
{

eString upper(eString name)
{
	for (char &c : name)
		c = (char)toupper((unsigned char)c);
	return name;
}

bool isDigit(char c)
{
	return c >= '0' && c <= '9';
}

std::vector<eString> entries(const eString &folder)
{
	std::vector<eString> names;
	if (DIR *dir = opendir(folder.c_str()))
	{
		while (dirent *entry = readdir(dir))
		{
			eString name = entry->d_name;
			if (name != "." && name != "..")
				names.push_back(name);
		}
		closedir(dir);
	}
	return names;
}

// Adds the owner's write bit to `path` and, for a folder, to everything
// below it; symbolic links are left alone.
void makeWritable(const eString &path)
{
	struct stat st;
	if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
		return;
	if (!(st.st_mode & S_IWUSR))
		chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
	if (S_ISDIR(st.st_mode))
		for (const eString &name : entries(path))
			makeWritable(path + "/" + name);
}

// Renames without ever replacing what is at `to`. A file system that
// ignores letter case shows the same entry under both names; that is a
// change of case only and is safe.
bool renameKeepingBoth(const eString &from, const eString &to)
{
	struct stat a, b;
	if (lstat(to.c_str(), &b) == 0)
		return lstat(from.c_str(), &a) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino &&
		       rename(from.c_str(), to.c_str()) == 0;
#ifdef RENAME_NOREPLACE
	if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
		return true;
	if (errno != ENOSYS && errno != EINVAL)
		return false;
#endif
	// An older kernel: the test above is the guard.
	return rename(from.c_str(), to.c_str()) == 0;
}

// Renames `name` in `folder` to `wanted`; counts a name that had to stay.
void giveName(const eString &folder, const eString &name, const eString &wanted, int &kept)
{
	if (wanted == name)
		return;
	if (!renameKeepingBoth(folder + "/" + name, folder + "/" + wanted))
	{
		eDebug("[Movora] %s/%s keeps its name: %s is taken", folder.c_str(), name.c_str(), wanted.c_str());
		++kept;
	}
}

} // namespace

eString dvdVideoFolderName(const eString &name)
{
	eString wanted = upper(name);
	return wanted == "VIDEO_TS" || wanted == "AUDIO_TS" ? wanted : name;
}

eString dvdVideoFileName(const eString &name)
{
	eString wanted = upper(name);
	if (wanted.size() != 12 || wanted[8] != '.')
		return name;
	eString stem = wanted.substr(0, 8), type = wanted.substr(9);
	if (type != "IFO" && type != "BUP" && type != "VOB")
		return name;
	bool title = stem.compare(0, 4, "VTS_") == 0 && isDigit(stem[4]) && isDigit(stem[5]) && stem[6] == '_' &&
	             isDigit(stem[7]);
	return stem == "VIDEO_TS" || title ? wanted : name;
}

int makeDvdLayout(const eString &folder)
{
	// Only a folder itself: a link in its place would lead the renames
	// wherever it points.
	struct stat top;
	if (lstat(folder.c_str(), &top) != 0 || !S_ISDIR(top.st_mode))
		return 0;
	makeWritable(folder);
	int kept = 0;
	for (const eString &name : entries(folder))
	{
		// Only the DVD-Video folders and their files are renamed; any other
		// folder of the disc (DATA, say) keeps its names as they are.
		eString wanted = dvdVideoFolderName(name);
		eString sub = folder + "/" + name;
		struct stat st;
		if (wanted != "VIDEO_TS" && wanted != "AUDIO_TS")
			continue;
		if (lstat(sub.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
			continue;
		for (const eString &file : entries(sub))
			if (lstat((sub + "/" + file).c_str(), &st) == 0 && S_ISREG(st.st_mode))
				giveName(sub, file, dvdVideoFileName(file), kept);
		giveName(folder, name, wanted, kept);
	}
	return kept;
}
