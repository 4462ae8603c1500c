/*
 * Sums the sizes of regular files under a path with a recursive lstat walk. One set of device and
 * inode pairs is shared by the whole walk, so hard links, and folders reached twice, count once.
 * Symbolic links and other entries that are neither file nor folder add 0.
 */
#include "tree_bytes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <utility>

namespace
{
typedef std::set<std::pair<dev_t, ino_t>> Seen;

uint64_t walk(const eString &path, TreeTop top, Seen &seen, const std::atomic<bool> *stop)
{
	struct stat st;
	if (lstat(path.c_str(), &st) != 0)
		return 0;
	if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
		return 0;
	// A hard link, or a folder bound below itself, is counted once.
	if ((S_ISDIR(st.st_mode) || st.st_nlink > 1) && !seen.insert(std::make_pair(st.st_dev, st.st_ino)).second)
		return 0;
	if (S_ISREG(st.st_mode))
		return (uint64_t)st.st_size;

	uint64_t total = 0;
	if (DIR *dir = opendir(path.c_str()))
	{
		while (dirent *entry = readdir(dir))
		{
			// The flag is checked before each entry, so a stopped walk keeps the partial total.
			if (stop && *stop)
				break;
			eString name = entry->d_name;
			// Only the top call applies the caller's TreeTop; deeper calls pass All, so dot-files
			// below the top count.
			if (name == "." || name == ".." || (top == TreeTop::SkipHidden && name[0] == '.'))
				continue;
			total += walk(path + "/" + name, TreeTop::All, seen, stop);
		}
		closedir(dir);
	}
	return total;
}
}

uint64_t treeBytes(const eString &path, TreeTop top, const std::atomic<bool> *stop)
{
	Seen seen;
	return walk(path, top, seen, stop);
}
