#include "copy_check.h"

#include <sys/wait.h>

#include "byte_size.h"

eString unfinishedCopyText(const eString &folder, const CopyCheck &check)
{
	bool failed = check.finished && !(WIFEXITED(check.status) && WEXITSTATUS(check.status) == 0);
	bool short_ = check.discMeasured && check.copiedBytes < check.discBytes;
	if (check.finished && !failed && !short_)
		return "";

	eString why;
	if (!check.finished)
		why = "The job window was left while the copy ran.";
	else if (failed)
		why = "The copy command failed.";
	else
		why = "The copy holds fewer bytes than the disc's files.";
	if (check.copiedBytes < check.discBytes && check.freeKnown &&
	    check.freeBytes < check.discBytes - check.copiedBytes)
		why += " The disk is full.";

	eString text;
	text.sprintf("The copy in %s is unfinished: it holds %s of the disc's %s (%d%%).\n%s\n"
	             "The folder stays: it may be all that can be read from this disc.",
	             folder.c_str(), byteSize(check.copiedBytes).c_str(), byteSize(check.discBytes).c_str(),
	             percentOf(check.copiedBytes, check.discBytes), why.c_str());
	return text;
}
