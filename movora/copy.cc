#include <cstdlib>
#include <sys/mount.h>
#include <unistd.h>

#include <edebug.h>
#include <i18n.h>

#include "disc_label.h"
#include "job_script.h"
#include "modal.h"
#include "mount_point.h"
#include "movora_run.h"
#include "movora_view.h"
#include "settings.h"
#include "space_replace.h"

namespace
{
const char *const kCopyScript = "/var/tmp/.copy_dvd.sh";
}

void movora_View::copy()
{
	hide();

	if (access(dvd_dev.c_str(), F_OK) != 0)
	{
		eString text;
		text.sprintf("No DVD/CD drive found in %s !!!!", dvd_dev.c_str());
		showMessage(_(text.c_str()), _("No DVD/CD Drive found..."), eMessageBox::btOK);
		showAgain();
		return;
	}

	eString label = readDiscLabel(dvd_dev.c_str());
	eString name = freeFolderName(moviepath, discFolderName(label));
	eDebug("[Movora] creating folder for %s -- %s!!", label.c_str(), name.c_str());

	eString device = space_replace(dvd_dev);
	eString target = space_replace(moviepath) + "/" + space_replace(name);

	eString mountLine, waitLine, copiedLine, copyLine;
	mountLine.sprintf("mount %s %s", device.c_str(), kMountPoint);
	waitLine.sprintf("echo Please wait while %s is", device.c_str());
	copiedLine.sprintf("echo copied to %s...", target.c_str());
	copyLine.sprintf("cp -a %s/* %s", kMountPoint, target.c_str());

	// The script comes before the folder, so a copy that cannot start
	// leaves no empty title folder behind.
	if (!writeJobScript(kCopyScript, {"#!/bin/sh", mountLine, waitLine, copiedLine,
	                                  "echo this may take several minutes!!!", copyLine, "exit 0"}))
	{
		showAgain();
		return;
	}

	eString mkdir;
	mkdir.sprintf("mkdir -p %s", target.c_str());
	system(mkdir.c_str());

	if (access(kMountPoint, F_OK) != 0)
		system((eString("mkdir -p ") + kMountPoint).c_str());
	umount2(kMountPoint, MNT_FORCE);

	movora_Run::runJob(kCopyScript);

	umount2(kMountPoint, MNT_FORCE);
	if (access(kCopyScript, F_OK) == 0)
		unlink(kCopyScript);
	create_movielist();
	showAgain();
}
