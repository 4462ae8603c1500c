/*
 * Rebuilds the movie list from scratch. A drive row comes first when the device path exists. Then
 * one row is added for each ISO image file and each DVD title folder found directly in the movie
 * folder, in alphabetical order. Every row carries its kind and the full path it acts on; other
 * entries are logged and skipped.
 */
#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <edebug.h>
#include <eskin.h>

#include "movora_view.h"
#include "row_kind.h"
#include "settings.h"

namespace
{
void addRow(eListBox<eListBoxEntryText> *list, const char *text, RowKind kind, const eString &target)
{
	new eListBoxEntryText(list, text, rowKey(kind), 0, target, 0);
}

// Formatted here so that a "%" in a name is logged as it stands.
void logName(const char *fmt, const char *name)
{
	eString line;
	line.sprintf(fmt, name);
	eDebug("%s", line.c_str());
}

bool isIsoName(const char *name)
{
	// Case-blind suffix test on the last four bytes: "a.iso" and "A.ISO" match, while "iso" (three
	// bytes) does not.
	const eString upper = eString(name).upper();
	return upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".ISO") == 0;
}

// A title folder holds a VIDEO_TS (or video_ts) entry of any type.
bool isDvdFolder(const eString &folder)
{
	return access((folder + "/VIDEO_TS").c_str(), F_OK) == 0
	    || access((folder + "/video_ts").c_str(), F_OK) == 0;
}
}

void movora_View::create_movielist()
{
	movielist->clearList();

	if (access(dvd_dev.c_str(), F_OK) == 0)
	{
		eString text;
		text.sprintf("Play movie from Device %s", dvd_dev.c_str());
		addRow(movielist, text.c_str(), RowKind::Drive, dvd_dev);
		new eListBoxEntryTextSeparator(movielist, eSkin::getActive()->queryImage("listbox.separator"), 0, true);
		logName("[Calcina] added Device: %s", dvd_dev.c_str());
	}

	// The large-file calls: images beyond 2 GiB must still be recognised.
	struct dirent64 **entries = 0;
	const int count = scandir64(moviepath.c_str(), &entries, 0, alphasort64);
	// This is -1 when the folder cannot be read, and the list then holds only the drive row, if
	// any. free on a null pointer does nothing.
	if (count <= 0)
	{
		free(entries);
		return;
	}

	eString path;
	for (int i = 0; i < count; ++i)
	{
		const char *name = entries[i]->d_name;
		if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0)
		{
			path = moviepath;
			path += '/';
			path += name;
			struct stat64 info;
			// stat64 follows symbolic links, so a link counts by what it points to. An entry that
			// cannot be stat'ed is skipped without a log line.
			if (stat64(path.c_str(), &info) == 0)
			{
				const bool dir = S_ISDIR(info.st_mode), file = S_ISREG(info.st_mode);
				eString line;
				line.sprintf("[Calcina] found: %s - is dir: %d - is file: %d", name, dir ? 1 : 0, file ? 1 : 0);
				eDebug("%s", line.c_str());
				if (file && isIsoName(name))
				{
					addRow(movielist, name, RowKind::IsoImage, path);
					logName("[Calcina] added ISO: %s", name);
				}
				else if (dir && isDvdFolder(path))
				{
					addRow(movielist, name, RowKind::DvdFolder, path);
					logName("[Calcina] added DVD: %s", name);
				}
			}
		}
		// Every entry is freed, whether it became a row or not, including "." and "..".
		free(entries[i]);
	}
	free(entries);
}
