#include <stdlib.h>

#include <decoder.h>
#include <devices.h>
#include <edebug.h>

#include "movora_view.h"
#include "settings.h"
#include "space_replace.h"

void movora_View::play(eListBoxEntryText *row)
{
	if (!row)
		return;
	const eString target = space_replace(row->getHelpText());
	cur_sel = target;
	eString line;
	line.sprintf("[movora] selected : %s ", target.c_str());
	eDebug("%s", line.c_str());
	hide();
	runDVD(vply_path.c_str(), target.c_str());
	showAgain();
}

int runDVD(const char *player_folder, const char *target)
{
	eStreamWatchdog *watchdog = eStreamWatchdog::getInstance();
	const decoderParameters saved = Decoder::current;
	const int volume = eAVSwitch::getInstance()->getVolume();

	Decoder::Flush();
	Decoder::locked = 1;
	fbClass::getInstance()->lock();
	eRCInput::getInstance()->lock();
	watchdog->getNotifier()->stop();

	// The target comes escaped already; the folder is escaped here. Built at
	// full length: long paths must not be cut into another command.
	const eString folder = space_replace(player_folder ? player_folder : "");
	eString command;
	command.sprintf("export LD_LIBRARY_PATH=%s && export DVDCSS_CACHE=/tmp/dvdcss && cd %s && %s/vobplay %s",
	                folder.c_str(), folder.c_str(), folder.c_str(), target ? target : "");
	// The player's status means nothing to us: every way out is handled alike.
	int status = system(command.c_str());
	status = system("rm -rf /tmp/dvdcss");
	(void)status;

	// Not the mirror image of the hand-over: the decoder comes back last.
	watchdog->getNotifier()->start();
	fbClass::getInstance()->unlock();
	eRCInput::getInstance()->unlock();
	eAVSwitch::getInstance()->changeVolume(1, volume);
	Decoder::locked = 0;
	Decoder::parms = saved;
	Decoder::Set();
	return 0;
}
