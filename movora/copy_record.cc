#include "copy_record.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <edebug.h>
#include <emessagebox.h>
#include <i18n.h>

#include "byte_size.h"
#include "dvd_layout.h"
#include "modal.h"
#include "space_replace.h"
#include "tree_bytes.h"

namespace
{
const char *const kCopying = ".copying", *const kCopied = ".copied";

eString recordPath(const eString &moviepath, const eString &name, const char *state)
{
	return moviepath + "/." + name + state;
}

// The folder's name from a record's file name, or "" when it is none.
eString recordedName(const eString &file, const char *state)
{
	eString suffix = state;
	if (file.size() <= suffix.size() + 1 || file[0] != '.' ||
	    file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
		return "";
	return file.substr(1, file.size() - suffix.size() - 1);
}

uint64_t recordedDiscBytes(const eString &path)
{
	unsigned long long bytes = 0;
	if (FILE *in = fopen(path.c_str(), "r"))
	{
		if (fscanf(in, "disc=%llu", &bytes) != 1)
			bytes = 0;
		fclose(in);
	}
	return bytes;
}
}

bool beginCopyRecord(const eString &moviepath, const eString &name, uint64_t discBytes)
{
	eString path = recordPath(moviepath, name, kCopying), temp = path + ".new";
	int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0)
		return false;
	eString text;
	text.sprintf("disc=%llu\n", (unsigned long long)discBytes);
	bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size() && fsync(fd) == 0;
	ok = close(fd) == 0 && ok && rename(temp.c_str(), path.c_str()) == 0;
	if (!ok)
		unlink(temp.c_str());
	else if (int dir = open(moviepath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0)
	{
		fsync(dir);
		close(dir);
	}
	return ok;
}

eString copyFinishedLine(const eString &moviepath, const eString &name)
{
	eString line;
	return line.sprintf("status=$?; [ $status -ne 0 ] || mv -f %s %s 2>/dev/null; (exit $status)",
	                    space_replace(recordPath(moviepath, name, kCopying)).c_str(),
	                    space_replace(recordPath(moviepath, name, kCopied)).c_str());
}

void endCopyRecord(const eString &moviepath, const eString &name)
{
	unlink(recordPath(moviepath, name, kCopying).c_str());
	unlink(recordPath(moviepath, name, kCopied).c_str());
}

void settleInterruptedCopies(const eString &moviepath)
{
	std::vector<eString> files;
	if (DIR *dir = opendir(moviepath.c_str()))
	{
		while (dirent *entry = readdir(dir))
			if (entry->d_name[0] == '.')
				files.push_back(entry->d_name);
		closedir(dir);
	}
	for (const eString &file : files)
	{
		eString name = recordedName(file, kCopying);
		bool finished = name.empty();
		if (finished)
			name = recordedName(file, kCopied);
		if (name.empty() || name.find('/') != eString::npos)
			continue;
		eString folder = moviepath + "/" + name;
		makeDvdLayout(folder);
		if (!finished && access(folder.c_str(), F_OK) == 0)
		{
			uint64_t disc = recordedDiscBytes(moviepath + "/" + file), held = treeBytes(folder);
			eDebug("[Movora] the copy in %s was cut short", folder.c_str());
			eString text, of;
			if (disc)
				of.sprintf(" of the disc's %s (%d%%)", byteSize(disc).c_str(), percentOf(held, disc));
			text.sprintf("The copy in %s was cut short when the receiver stopped: it holds %s%s.\n"
			             "The folder stays: it may be all that can be read from this disc.",
			             folder.c_str(), byteSize(held).c_str(), of.c_str());
			showMessage(_(text.c_str()), _("Copy DVD"), eMessageBox::btOK | eMessageBox::iconError);
		}
		endCopyRecord(moviepath, name);
	}
}
