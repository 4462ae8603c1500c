#include "job_script.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <i18n.h>

#include "modal.h"

namespace
{

bool writeAll(FILE *file, const std::vector<eString> &lines)
{
	for (const eString &line : lines)
		if (fwrite(line.data(), 1, line.size(), file) != line.size() || fputc('\n', file) == EOF)
			return false;
	return fflush(file) == 0 && fsync(fileno(file)) == 0;
}

} // namespace

bool writeJobScript(const char *path, const std::vector<eString> &lines)
{
	eString temp = eString(path) + ".XXXXXX";
	int error = 0;
	bool renamed = false;

	int fd = mkstemp(&temp[0]);
	if (fd < 0)
		error = errno;
	else
	{
		FILE *file = fdopen(fd, "wt");
		if (!file)
		{
			error = errno;
			::close(fd);
		}
		else
		{
			errno = 0;
			// Made executable on the file itself, before it is in place: a
			// "chmod" through system() would tie the job to a status that is
			// -1 on any host that ignores SIGCHLD.
			bool written = writeAll(file, lines) && fchmod(fd, 0777) == 0;
			if (!written)
				error = errno ? errno : EIO;
			if (fclose(file) != 0 && written)
			{
				written = false;
				error = errno;
			}
			if (written)
			{
				if (rename(temp.c_str(), path) == 0)
					renamed = true;
				else
					error = errno;
			}
		}
	}

	if (renamed)
		return true;
	if (fd >= 0)
		unlink(temp.c_str());

	// Whatever stood at the path before is an older job: it must never run
	// in place of the one that could not be written.
	unlink(path);

	// The format is looked up, then filled in with the path and the reason.
	eString text;
	text.sprintf(_("Could not write the job script %s: %s"), path, strerror(error));
	showMessage(text, _("Movora 0.51"), eMessageBox::btOK | eMessageBox::iconError);
	return false;
}
