#include "settings.h"

#include <stdlib.h>
#include <unistd.h>

#include <econfig.h>
#include <edebug.h>
#include <devices.h>

#include "movora_view.h"
#include "space_replace.h"

eString moviepath;
eString vply_path;
eString bin_path;
eString dvd_dev;
eString speed;
int on_fly = 0;
eString cur_sel;

namespace
{
// A text key into `target`, or the fallback when the key is missing. The
// store's copy is released at once.
bool readText(const char *key, eString &target, const char *fallback)
{
	char *value = 0;
	if (eConfig::getInstance()->getKey(key, value) == 0)
	{
		target = value ? value : "";
		free(value);
		return true;
	}
	if (fallback)
		target = fallback;
	return false;
}

// Formatted here so that a "%" inside a path is logged as it stands.
void logValue(const char *fmt, const eString &value)
{
	eString line;
	line.sprintf(fmt, value.c_str());
	eDebug("%s", line.c_str());
}

// The player folder when none is stored: it depends on the receiver model.
// Other models keep whatever the folder holds already.
void defaultPlayerFolder()
{
	switch (eSystemInfo::getInstance()->getHwType())
	{
	case 3:
	case 6:
	case 7:
		vply_path = "/var/dvd";
		break;
	case 4:
	case 8:
		vply_path = "/usr/dvd";
		break;
	default:
		break;
	}
}
}

void movora_View::loadSettings()
{
	eConfig *store = eConfig::getInstance();

	readText("/movora/settings/moviepath", moviepath, "/hdd/dvd");
	if (!readText("/movora/bin/vobplaypath", vply_path, 0))
		defaultPlayerFolder();
	readText("/movora/bin/burnpath", bin_path, "/hdd/dvd_tools/bin");
	readText("/movora/dvd/device", dvd_dev, "/dev/cdroms/cdrom0");
	readText("/movora/settings/speed", speed, "0");
	int fly = 0;
	on_fly = store->getKey("/movora/settings/fly", fly) == 0 ? fly : 0;

	if (moviepath == " ")
		moviepath = "/hdd/dvd";

	logValue("[movora] loaded moviepath = %s", moviepath);
	if (access(moviepath.c_str(), F_OK) != 0)
	{
		logValue("[movora] moviepath %s not found... i will try to create it ;)", moviepath);
		eString command;
		command.sprintf("mkdir -p %s", space_replace(moviepath).c_str());
		// A failure shows later as an empty list; nothing to report here.
		int status = system(command.c_str());
		(void)status;
	}
	logValue("[movora] loaded binpath   = %s", bin_path);
	logValue("[movora] loaded vplypath  = %s", vply_path);
	logValue("[movora] loaded dvddev    = %s", dvd_dev);
	logValue("[movora] loaded speed     = %s", speed);

	writeSettings();
}

void writeSettings()
{
	eConfig *store = eConfig::getInstance();
	store->setKey("/movora/settings/moviepath", moviepath.c_str());
	store->setKey("/movora/bin/vobplaypath", vply_path.c_str());
	store->setKey("/movora/bin/burnpath", bin_path.c_str());
	store->setKey("/movora/dvd/device", dvd_dev.c_str());
	store->setKey("/movora/settings/speed", speed.c_str());
	store->setKey("/movora/settings/fly", on_fly);
	store->flush();
}
