/*
 * A menu of five media actions on the drive last saved, where a table ties each row to a member
 * handler and says where a separator follows. Mount and unmount work on the shared mount point.
 * Erase and media information run their tool in the job console window, while eject runs its tool
 * straight through system() with no window. Erase and eject first check their tool in the tools
 * folder and return when CheckBin does not answer 1.
 */
#include "movora_extras.h"

#include <stdlib.h>
#include <unistd.h>

#include <edebug.h>
#include <eskin.h>
#include <i18n.h>

#include "checkbin.h"
#include "modal.h"
#include "mount_point.h"
#include "movora_run.h"
#include "settings.h"
#include "space_replace.h"

movora_Extras::movora_Extras()
	: eSetupWindow(_("Extras"), 9, 400)
{
	valign();
	// The store, not the settings in use: what was saved last is what the
	// menu works on.
	readSetting(settingKeys.device, device);
	readSetting(settingKeys.toolsPath, toolsdir);
	// Without -p: a failure shows as the mount's own failure later.
	makeMountPoint(false);

	struct Row
	{
		const char *text;
		const char *help;
		void (movora_Extras::*handler)();
		bool separatorAfter;
	};
	const Row rows[] = {
		{"Mount CD/DVD", "Mount CD/DVD", &movora_Extras::mountDrive, false},
		{"UnMount CD/DVD", "UnMount CD/DVD", &movora_Extras::unmountDrive, true},
		{"Erase DVD+-RW media", "erase DVD+-RW media", &movora_Extras::eraseMedia, true},
		{"CD/DVD media info", "show infos about inserted media", &movora_Extras::mediaInfo, true},
		{"Eject CD/DVD media", "Eject CD/DVD media", &movora_Extras::ejectMedia, false},
	};
	for (const Row &row : rows)
	{
		eListBoxEntryMenu *entry = new eListBoxEntryMenu(&list, _(row.text), _(row.help), 0, 0, 0);
		CONNECT(entry->selected, SigC::slot(*this, row.handler));
		// Separators follow Unmount, Erase and media info, splitting the five rows into four
		// groups.
		if (row.separatorAfter)
			new eListBoxEntrySeparator(&list, eSkin::getActive()->queryImage("listbox.separator"), 0, true);
	}
}

movora_Extras::~movora_Extras()
{
}

int movora_Extras::CheckBin(char *name)
{
	return checkTool(toolsdir, name);
}

void movora_Extras::mountDrive()
{
	// With parents here, unlike the constructor's call, so a missing parent folder is made too.
	makeMountPoint();
	// The device goes through space_replace, since mountLine expects the caller to have escaped
	// it.
	const eString command = mountLine(space_replace(device));
	eDebug("%s", command.c_str());
	int ret = system(command.c_str());
	// system gives -1 when no shell could run, and otherwise a wait status whose high byte is the
	// exit code. For example, mount exiting with 32 gives 8192, and 8192 >> 8 = 32 counts as
	// failure.
	if (ret == -1 || (ret >> 8) != 0)
	{
		// The box stays on the screen for a second after the viewer has
		// closed it, then goes.
		eMessageBox box(_("could not mount the filesystem... "), _("check filesystem..."),
		                eMessageBox::btOK | eMessageBox::iconError, 1, 0);
		box.show();
		box.exec();
		sleep(1);
		box.hide();
		return;
	}
	eString text;
	text.sprintf("Sucesfully  mounted %s to %s!!!!", device.c_str(), kMountPoint);
	showMessage(_(text.c_str()), _("Burning DVD - mounting CD/DVD"), eMessageBox::btOK | eMessageBox::iconInfo);
}

void movora_Extras::unmountDrive()
{
	// umount2 also fails when nothing is mounted, so that case shows the error box too.
	if (!releaseMountPoint())
		showMessage(_("could not unmount the filesystem... "), _("check filesystem..."),
		            eMessageBox::btOK | eMessageBox::iconError);
	else
	{
		eString text;
		text.sprintf("Sucesfully  unmounted %s!!!!", kMountPoint);
		showMessage(_(text.c_str()), _("Burning DVD - mounting CD/DVD"), eMessageBox::btOK | eMessageBox::iconInfo);
	}
}

void movora_Extras::eraseMedia()
{
	char tool[] = "dvd+rw-format";
	if (CheckBin(tool) != 1)
		return;
	eString command;
	command.sprintf("%s/dvd+rw-format -force %s ", space_replace(toolsdir).c_str(), space_replace(device).c_str());
	// The outcome is ignored; the output stays in the console window until the viewer leaves it.
	movora_Run::runJob(command);
}

void movora_Extras::mediaInfo()
{
	eString command;
	command.sprintf("%s/dvd+rw-mediainfo %s ", space_replace(toolsdir).c_str(), space_replace(device).c_str());
	movora_Run::runJob(command);
}

void movora_Extras::ejectMedia()
{
	char tool[] = "eject";
	if (CheckBin(tool) != 1)
		return;
	eString command;
	command.sprintf("%s/eject %s", space_replace(toolsdir).c_str(), space_replace(device).c_str());
	// Runs on this thread and holds the menu until the tool ends; its status is ignored.
	system(command.c_str());
}
