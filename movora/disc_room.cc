/*
 * Measures the space free on a folder's file system and refuses a disc that will not fit, after
 * telling the viewer both sizes.
 */
#include "disc_room.h"

#include <sys/statvfs.h>

#include <i18n.h>

#include "byte_size.h"
#include "modal.h"

uint64_t freeBytes(const eString &folder, bool *known)
{
	struct statvfs fs;
	*known = statvfs(folder.c_str(), &fs) == 0;
	// The block count is widened to 64 bits before the multiply, so a large file system cannot
	// overflow it.
	return *known ? (uint64_t)fs.f_bavail * fs.f_frsize : 0;
}

bool roomForDisc(const eString &folder, uint64_t discBytes)
{
	bool known = false;
	uint64_t available = freeBytes(folder, &known);
	// An unknown disc size (0) or an unmeasurable folder passes, as does an exact fit.
	if (discBytes == 0 || !known || available >= discBytes)
		return true;

	// The format is looked up, then filled in: its paths and sizes are
	// known only now.
	eString text;
	text.sprintf(_("Not enough room in %s for the disc!\nThe copy needs %s (%llu bytes), only %s (%llu bytes) are free."),
	             folder.c_str(), byteSize(discBytes).c_str(), (unsigned long long)discBytes,
	             byteSize(available).c_str(), (unsigned long long)available);
	showMessage(text, _("Copy DVD"), eMessageBox::btOK);
	return false;
}
