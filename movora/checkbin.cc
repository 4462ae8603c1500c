/*
 * Checks that a named tool exists in a folder and shows a "Missing Binary..." box when it does
 * not; movora_View::CheckBin runs this check on the configured tool folder bin_path.
 */
#include "checkbin.h"

#include <unistd.h>

#include <i18n.h>

#include "modal.h"
#include "movora_view.h"
#include "settings.h"

int checkTool(const eString &folder, const char *name)
{
	eString path;
	path.sprintf("%s/%s", folder.c_str(), name);
	if (access(path.c_str(), F_OK) == 0)
		return 1;

	eString text;
	text.sprintf("Needed binary:  %s was not found in %s !!!!", name, folder.c_str());
	showMessage(_(text.c_str()), _("Missing Binary..."), eMessageBox::btOK);
	return 0;
}

int movora_View::CheckBin(char *name)
{
	return checkTool(bin_path, name);
}
