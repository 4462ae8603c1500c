#include "copy_record.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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
#include "work_window.h"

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

// Whether a recorded name can be one of our copies' folders: the plug-in
// makes its records from folder names that are single, printable path
// components, so anything else (a stray "....copied" naming "..", say)
// was put there by someone else and must never lead outside the title
// folder.
bool plainFolderName(const eString &name)
{
	if (name.empty() || name == "." || name == "..")
		return false;
	for (unsigned char c : name)
		if (c == '/' || c < 0x20 || c == 0x7f)
			return false;
	return true;
}

// Whether `path` is itself what `test` asks for, without following a link.
bool entryIs(const eString &path, bool (*test)(mode_t))
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0 && test(st.st_mode);
}

bool isRegular(mode_t mode) { return S_ISREG(mode); }
bool isFolder(mode_t mode) { return S_ISDIR(mode); }

// The disc's size in a record; 0 when it holds none. Opened without
// following a link and without waiting: a FIFO put in its place must not
// hold up the start.
uint64_t recordedDiscBytes(const eString &path)
{
	unsigned long long bytes = 0;
	int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return 0;
	struct stat st;
	char text[64] = {0};
	if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read(fd, text, sizeof text - 1) > 0 &&
	    sscanf(text, "disc=%llu", &bytes) != 1)
		bytes = 0;
	close(fd);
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

	struct Settled
	{
		eString name, file;
		bool finished;
		bool cutShort = false;  // the folder is there and was never whole
		uint64_t discBytes = 0, heldBytes = 0;
	};
	std::vector<Settled> records;
	for (const eString &file : files)
	{
		eString name = recordedName(file, kCopying);
		bool finished = name.empty();
		if (finished)
			name = recordedName(file, kCopied);
		if (name.empty())
			continue;
		eString folder = moviepath + "/" + name;
		// Only our own kind of record, for a real folder of the title
		// folder, is acted on; anything else is left as it is.
		if (!plainFolderName(name) || !entryIs(moviepath + "/" + file, isRegular) ||
		    (access(folder.c_str(), F_OK) == 0 && !entryIs(folder, isFolder)))
		{
			eDebug("[Movora] ignoring %s/%s: it is no record of a copy", moviepath.c_str(), file.c_str());
			continue;
		}
		records.push_back({name, file, finished});
	}
	if (records.empty())
		return;

	// The layout and the sum cost a stat call a file, and a copy may hold
	// thousands: both run off the GUI thread while the window is built.
	WorkWindow::run(_("Copy DVD"), _("Checking the copy, please wait..."), [&](const std::atomic<bool> &stop) {
		eDebug("[Movora] settling the copies cut short begins");
		for (Settled &record : records)
		{
			eString folder = moviepath + "/" + record.name;
			makeDvdLayout(folder);
			if (!record.finished && access(folder.c_str(), F_OK) == 0)
			{
				record.cutShort = true;
				record.discBytes = recordedDiscBytes(moviepath + "/" + record.file);
				record.heldBytes = treeBytes(folder, TreeTop::All, &stop);
			}
		}
		eDebug("[Movora] settling the copies cut short ends");
	});

	for (const Settled &record : records)
	{
		if (record.cutShort)
		{
			eString folder = moviepath + "/" + record.name;
			eDebug("[Movora] the copy in %s was cut short", folder.c_str());
			// The formats are looked up, then filled in.
			eString text, of;
			if (record.discBytes)
				of.sprintf(_(" of the disc's %s (%d%%)"), byteSize(record.discBytes).c_str(),
				           percentOf(record.heldBytes, record.discBytes));
			text.sprintf(_("The copy in %s was cut short when the receiver stopped: it holds %s%s.\n"
			               "The folder stays: it may be all that can be read from this disc."),
			             folder.c_str(), byteSize(record.heldBytes).c_str(), of.c_str());
			showMessage(text, _("Copy DVD"), eMessageBox::btOK | eMessageBox::iconError);
		}
		endCopyRecord(moviepath, record.name);
	}
}
