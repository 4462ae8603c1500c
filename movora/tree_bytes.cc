#include "tree_bytes.h"

#include <dirent.h>
#include <sys/stat.h>

uint64_t treeBytes(const eString &path, TreeTop top)
{
	struct stat st;
	if (lstat(path.c_str(), &st) != 0)
		return 0;
	if (S_ISREG(st.st_mode))
		return (uint64_t)st.st_size;
	if (!S_ISDIR(st.st_mode))
		return 0;

	uint64_t total = 0;
	if (DIR *dir = opendir(path.c_str()))
	{
		while (dirent *entry = readdir(dir))
		{
			eString name = entry->d_name;
			if (name == "." || name == ".." || (top == TreeTop::SkipHidden && name[0] == '.'))
				continue;
			total += treeBytes(path + "/" + name);
		}
		closedir(dir);
	}
	return total;
}
