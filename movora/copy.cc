#include <cstdlib>
#include <unistd.h>

#include <edebug.h>
#include <i18n.h>

#include "byte_size.h"
#include "copy_check.h"
#include "copy_record.h"
#include "disc_label.h"
#include "disc_room.h"
#include "disc_volume.h"
#include "dvd_layout.h"
#include "job_script.h"
#include "modal.h"
#include "mount_point.h"
#include "movora_run.h"
#include "movora_view.h"
#include "settings.h"
#include "space_replace.h"
#include "tree_bytes.h"
#include "work_window.h"

namespace
{
const char *const kCopyScript = "/var/tmp/.copy_dvd.sh";

// "Copied X of Y bytes (Z%)": the copy's files against the disc's size.
// Asked off the GUI thread (a disc may hold thousands of files), so it
// reads only its own copies of the folder, the size and the two formats,
// which are looked up here, on the GUI thread.
JobProgress copyProgress(const eString &folder, uint64_t discBytes)
{
	const eString copiedOf = _("Copied %llu of %llu bytes (%d%%)\n"), copiedOnly = _("Copied %llu bytes\n");
	return [folder, discBytes, copiedOf, copiedOnly](const std::atomic<bool> &stop) {
		uint64_t copied = treeBytes(folder, TreeTop::All, &stop);
		eString line;
		// A disc without an ISO 9660 volume has no size to compare with.
		if (discBytes == 0)
			return line.sprintf(copiedOnly.c_str(), (unsigned long long)copied);
		line.sprintf(copiedOf.c_str(), (unsigned long long)copied, (unsigned long long)discBytes,
		             percentOf(copied, discBytes));
		return line;
	};
}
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

	DiscVolume disc = readDiscVolume(dvd_dev.c_str());
	if (!roomForDisc(moviepath, disc.bytes))
	{
		showAgain();
		return;
	}
	eString name = freeFolderName(moviepath, discFolderName(disc.label));
	eDebug("[Movora] creating folder for %s -- %s!!", disc.label.c_str(), name.c_str());

	eString device = space_replace(dvd_dev);
	eString target = space_replace(moviepath) + "/" + space_replace(name);

	eString waitLine, copiedLine, copyLine;
	waitLine.sprintf("echo Please wait while %s is", device.c_str());
	copiedLine.sprintf("echo copied to %s...", target.c_str());
	copyLine.sprintf("cp -a %s/* %s", kMountPoint, target.c_str());

	// The script comes before the folder, so a script that cannot be
	// written leaves no empty title folder behind. It ends with cp's
	// status, so a failed copy is known for what it is.
	if (!writeJobScript(kCopyScript, {"#!/bin/sh", mountLine(device), waitLine, copiedLine,
	                                  "echo this may take several minutes!!!", copyLine,
	                                  copyFinishedLine(moviepath, name), "exit $?"}))
	{
		showAgain();
		return;
	}

	eString mkdir;
	mkdir.sprintf("mkdir -p %s", target.c_str());
	system(mkdir.c_str());
	prepareMountPoint();
	// Should the host end during the copy, its next start tells the half
	// copy for what it is.
	if (!beginCopyRecord(moviepath, name, disc.bytes))
		eDebug("[Movora] cannot record the copy into %s", name.c_str());

	eString folder = moviepath + "/" + name;
	JobOutcome job = movora_Run::runJob(kCopyScript, copyProgress(folder, disc.bytes));

	// The disc is measured while the job's mount still holds it.
	CopyCheck check;
	check.drive = dvd_dev;
	check.finished = job.finished;
	check.status = job.status;
	check.discMeasured = discMounted();
	check.discBytes = disc.bytes;
	// Both walks, and the copy's layout, cost a stat call a file, and a
	// disc may hold thousands, so they run off the GUI thread. The layout
	// only renames and changes modes, so the copy's sum is the same before
	// it as after.
	{
		const bool measureDisc = check.discMeasured, measureCopy = job.started;
		uint64_t discBytes = 0, copiedBytes = 0;
		WorkWindow::run(_("Copy DVD"), _("Checking the copy, please wait..."),
		                [&](const std::atomic<bool> &) {
			                eDebug("[Movora] copy check walk begins");
			                // What the copy line copies: its `*` passes over the
			                // dot-files at the disc's top (a .DS_Store, say), so
			                // they are not counted either.
			                if (measureDisc)
				                discBytes = treeBytes(kMountPoint, TreeTop::SkipHidden);
			                if (measureCopy)
				                copiedBytes = treeBytes(folder);
			                eDebug("[Movora] copy check walk ends");
			                if (measureCopy)
			                {
				                eDebug("[Movora] copy layout begins");
				                makeDvdLayout(folder);
				                eDebug("[Movora] copy layout ends");
			                }
		                });
		if (measureDisc)
			check.discBytes = discBytes;
		check.copiedBytes = copiedBytes;
	}
	releaseMountPoint();

	// A job that could not start has been told by the job window; the
	// folder made for it stays, as any copy's folder does.
	eString unfinished;
	if (job.started)
	{
		check.freeBytes = freeBytes(moviepath, &check.freeKnown);
		unfinished = unfinishedCopyText(folder, check);
	}
	// Checked (or never started): nothing is left for the next start.
	endCopyRecord(moviepath, name);

	if (access(kCopyScript, F_OK) == 0)
		unlink(kCopyScript);
	create_movielist();
	if (!unfinished.empty())
		showMessage(unfinished, _("Copy DVD"), eMessageBox::btOK | eMessageBox::iconError);
	showAgain();
}
