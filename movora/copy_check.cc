/*
 * Turns what is known of a closed copy job into the viewer's notice that the copy is unfinished,
 * or "" when it is whole. A copy counts as unfinished when its job was left running, exited badly,
 * or holds fewer bytes than the measured disc. The notice picks one cause, adds a full-disk remark
 * when the free space could not hold the missing bytes, and gives the held size, as a share of the
 * disc whenever the disc's size is known.
 */
#include "copy_check.h"

#include <sys/wait.h>

#include <i18n.h>

#include "byte_size.h"

eString unfinishedCopyText(const eString &folder, const CopyCheck &check)
{
	// A job killed by a signal is not WIFEXITED and so counts as failed; an unfinished job is
	// never called failed here.
	bool failed = check.finished && !(WIFEXITED(check.status) && WEXITSTATUS(check.status) == 0);
	// Only a size summed from the mounted disc can make a copy short; a size taken from the volume
	// alone never does.
	bool short_ = check.discMeasured && check.copiedBytes < check.discBytes;
	if (check.finished && !failed && !short_)
		return "";

	// No volume in sector 16 and no mount: nothing to measure against.
	const bool sizeUnknown = !check.discMeasured && check.discBytes == 0;
	eString text;
	if (sizeUnknown && check.finished && check.copiedBytes == 0)
		return text.sprintf(_("The drive %s holds no readable disc, so nothing was copied into %s."),
		                    check.drive.c_str(), folder.c_str());

	eString why;
	if (!check.finished)
		why = _("The job window was left while the copy ran.");
	else if (failed)
		why = _("The copy command failed.");
	else
		why = _("The copy holds fewer bytes than the disc's files.");
	// The first test keeps the subtraction from wrapping. Example: disc 4 GB, copied 3 GB, 0.5 GB
	// free gives 0.5 < 1, so the disk is full.
	if (check.copiedBytes < check.discBytes && check.freeKnown &&
	    check.freeBytes < check.discBytes - check.copiedBytes)
		why += eString(" ") + _("The disk is full.");

	eString held;
	if (sizeUnknown)
		held.sprintf(_("it holds %s; the size of the disc is unknown"), byteSize(check.copiedBytes).c_str());
	else
		held.sprintf(_("it holds %s of the disc's %s (%d%%)"), byteSize(check.copiedBytes).c_str(),
		             byteSize(check.discBytes).c_str(), percentOf(check.copiedBytes, check.discBytes));
	// The format is looked up first, then filled in with folder, held size and cause.
	text.sprintf(_("The copy in %s is unfinished: %s.\n%s\n"
	               "The folder stays: it may be all that can be read from this disc."),
	             folder.c_str(), held.c_str(), why.c_str());
	return text;
}
