#include <unistd.h>

#include <edebug.h>
#include <i18n.h>

#include "job_script.h"
#include "modal.h"
#include "movora_run.h"
#include "movora_view.h"
#include "row_kind.h"
#include "settings.h"
#include "space_replace.h"

void movora_View::delete_movie()
{
	eListBoxEntryText *row = list()->getCurrent();
	if (!row)
		return;

	eString path = row->getHelpText();
	const eString target = space_replace(path);
	cur_sel = target;
	eDebug("[movora] selected for delete : %s ", target.c_str());

	// The drive row names the device node, which is never a title.
	if (rowKind(*row) == RowKind::Drive)
	{
		showMessage(_("The drive cannot be deleted."), _("Movora 0.51"), eMessageBox::btOK);
		return;
	}

	// The plain path: the escaped one names no file once it holds a blank.
	if (access(path.c_str(), F_OK) != 0)
		return;

	eString command;
	command.sprintf("rm -rf %s", target.c_str());
	eString echo;
	echo.sprintf("echo deleting %s", target.c_str());

	hide();
	const char *script = "/var/tmp/.delete_movie.sh";
	if (writeJobScript(script, {"#!/bin/sh", echo, command, "exit 0"}))
	{
		movora_Run::runJob(script);
		create_movielist();
	}
	showAgain();
}
