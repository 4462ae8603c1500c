#include "disc_label.h"

#include <unistd.h>

#include "disc_volume.h"

eString readDiscLabel(const char *device)
{
	return readDiscVolume(device).label;
}

eString discFolderName(const eString &label)
{
	eString name;
	for (unsigned char c : label)
	{
		if (c == ' ')
			continue;
		// "/" would split the name and a control byte has no place in a
		// folder's name; every other byte (UTF-8 letters too) stays, as the
		// shell escaping carries any byte safely.
		if (c == '/' || c < 0x20 || c == 0x7f)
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
