#include "disc_label.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

eString readDiscLabel(const char *device)
{
	char sector[2048];
	memset(sector, 0, sizeof(sector));

	int fd = open(device, O_RDONLY);
	if (fd >= 0)
	{
		if (lseek(fd, 32768, SEEK_SET) == 32768)
		{
			ssize_t got = read(fd, sector, sizeof(sector));
			if (got < 72)
				memset(sector, 0, sizeof(sector));
		}
		close(fd);
	}

	const char *field = sector + 40;
	return eString(field, strnlen(field, 32));
}

eString discFolderName(const eString &label)
{
	eString name;
	for (unsigned char c : label)
	{
		if (c == ' ')
			continue;
		if (c == '/' || c < 0x20 || c >= 0x7f)
			name += '_';
		else
			name += (char)c;
	}
	if (name == "." || name == "..")
		name.assign(name.size(), '_');
	if (name.empty())
		name = "New_Folder";
	return name;
}

eString numberedName(const eString &name, const std::function<bool(const eString &)> &taken)
{
	eString candidate = name;
	if (taken(candidate))
		candidate += "_1";
	for (int counter = 2; taken(candidate); ++counter)
	{
		candidate.erase(candidate.size() - 1);
		candidate += std::to_string(counter);
	}
	return candidate;
}

eString freeFolderName(const eString &folder, const eString &name)
{
	return numberedName(name, [&folder](const eString &candidate) {
		eString path;
		path.sprintf("%s/%s", folder.c_str(), candidate.c_str());
		return access(path.c_str(), F_OK) == 0;
	});
}
