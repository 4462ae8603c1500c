#include <unistd.h>

#include <edebug.h>
#include <i18n.h>

#include "burn_label.h"
#include "burn_verify.h"
#include "job_script.h"
#include "modal.h"
#include "mount_point.h"
#include "movora_run.h"
#include "movora_view.h"
#include "row_kind.h"
#include "settings.h"
#include "space_replace.h"

namespace
{

// The growisofs command line by entry kind and speed; the forms without a
// speed end in one blank. A DVD folder is burned with its name as the
// volume label, so a copy of the disc comes back under that name; an
// image keeps its own label. `target` is `title` escaped by the caller,
// which escapes it once, since every escape also goes to the box's log.
eString burnCommand(RowKind kind, const eString &title, const eString &target)
{
	eString label = space_replace(burnLabel(title));
	eString tools = space_replace(bin_path);
	eString drive = space_replace(dvd_dev);
	eString rate = space_replace(speed);
	eString command;
	if (kind == RowKind::IsoImage)
	{
		if (speed == "0")
			command.sprintf("%s/growisofs  -use-the-force-luke=tty -Z %s=%s ", tools.c_str(),
			                drive.c_str(), target.c_str());
		else
			command.sprintf("%s/growisofs  -use-the-force-luke=tty -Z %s=%s -speed=%s", tools.c_str(),
			                drive.c_str(), target.c_str(), rate.c_str());
	}
	else
	{
		if (speed == "0")
			command.sprintf("%s/growisofs  -use-the-force-luke=tty -Z %s -dvd-video -udf -V %s %s ",
			                tools.c_str(), drive.c_str(), label.c_str(), target.c_str());
		else
			command.sprintf("%s/growisofs  -use-the-force-luke=tty -Z %s -dvd-video -udf -V %s %s -speed=%s",
			                tools.c_str(), drive.c_str(), label.c_str(), target.c_str(), rate.c_str());
	}
	return command;
}

} // namespace

void movora_View::burn()
{
	eListBoxEntryText *row = list()->getCurrent();
	if (!row)
		return;

	hide();
	const char *script = "/var/tmp/.burn_iso.sh";
	const RowKind kind = rowKind(*row);
	const eString title = row->getHelpText();
	const eString target = space_replace(title);
	cur_sel = target;

	// The drive row by its kind as well: an escaped device path with a
	// blank would not compare equal.
	if (kind == RowKind::Drive || target == dvd_dev)
	{
		eString text;
		text.sprintf("Sorry! Cannot burn from %s directly to dvd!!\nCopy DVD to HDD first, choose folder and then select BurnDVD!!",
		             dvd_dev.c_str());
		showMessage(_(text.c_str()), _("Burn DVD copy error..."), eMessageBox::btOK);
	}
	else
	{
		eDebug("[Calcina] selected : %s - type : %d", target.c_str(), (int)kind);
		char mkisofs[] = "mkisofs";
		char growisofs[] = "growisofs";
		if (access(dvd_dev.c_str(), F_OK) != 0)
		{
			eString text;
			text.sprintf("No DVD/CD drive found in %s !!!!", dvd_dev.c_str());
			showMessage(_(text.c_str()), _("No DVD/CD Drive found..."), eMessageBox::btOK);
		}
		else if (CheckBin(mkisofs) == 1 && CheckBin(growisofs) == 1)
		{
			std::vector<eString> lines = {"#!/bin/sh", burnCommand(kind, title, target)};
			for (const eString &line : burnVerifyLines(kind == RowKind::IsoImage, title, dvd_dev))
				lines.push_back(line);
			lines.push_back("exit 0");
			if (writeJobScript(script, lines))
			{
				// Only a folder's read-back mounts the disc, and undoes its
				// mount itself. A mount the viewer made stays: growisofs
				// unmounts the disc it writes, as it does on a real drive.
				const bool folder = kind != RowKind::IsoImage;
				if (folder)
					makeMountPoint();
				JobOutcome job = movora_Run::runJob(script);
				if (folder && !job.finished)
					releaseMountPoint();
			}
		}
	}

	if (access(script, F_OK) == 0)
		unlink(script);
	showAgain();
}
