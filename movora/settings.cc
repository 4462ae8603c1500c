/*
 * Holds the settings shared by all windows and the store keys they live under. loadSettings reads
 * the five text settings through readSetting and the integer fly key directly. It picks a player
 * folder by model only when that key is missing and creates the title folder if it is absent. It
 * then writes all six back through writeSettings, so after one start every key exists in the
 * store.
 */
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

// The member order must match SettingKeys. The player folder's null fallback makes readSetting
// leave vply_path alone, so defaultPlayerFolder decides.
const SettingKeys settingKeys = {
	{"/movora/settings/moviepath", "/hdd/dvd"},
	{"/movora/bin/vobplaypath", 0},
	{"/movora/bin/burnpath", "/hdd/dvd_tools/bin"},
	{"/movora/dvd/device", "/dev/cdroms/cdrom0"},
	{"/movora/settings/speed", "0"},
	{"/movora/settings/fly", "0"},
};

bool readSetting(const SettingKey &setting, eString &target)
{
	char *value = 0;
	if (eConfig::getInstance()->getKey(setting.key, value) == 0)
	{
		// A key that exists but yields a null value reads as the empty string, not as the
		// fallback.
		target = value ? value : "";
		free(value);
		return true;
	}
	if (setting.fallback)
		target = setting.fallback;
	return false;
}

namespace
{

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

	readSetting(settingKeys.moviePath, moviepath);
	if (!readSetting(settingKeys.playerPath, vply_path))
		defaultPlayerFolder();
	readSetting(settingKeys.toolsPath, bin_path);
	readSetting(settingKeys.device, dvd_dev);
	readSetting(settingKeys.speed, speed);
	int fly = 0;
	// When the key is missing, the fallback text "0" goes through atoi and on_fly becomes 0.
	on_fly = store->getKey(settingKeys.fly.key, fly) == 0 ? fly : atoi(settingKeys.fly.fallback);

	// A title folder stored as a single space counts as unset and becomes "/hdd/dvd".
	if (moviepath == " ")
		moviepath = settingKeys.moviePath.fallback;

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

	// Defaults chosen above are stored here, so the next start reads them as found keys.
	writeSettings();
}

void writeSettings()
{
	eConfig *store = eConfig::getInstance();
	store->setKey(settingKeys.moviePath.key, moviepath.c_str());
	store->setKey(settingKeys.playerPath.key, vply_path.c_str());
	store->setKey(settingKeys.toolsPath.key, bin_path.c_str());
	store->setKey(settingKeys.device.key, dvd_dev.c_str());
	store->setKey(settingKeys.speed.key, speed.c_str());
	// The integer overload is used, matching the integer read of the same key in loadSettings.
	store->setKey(settingKeys.fly.key, on_fly);
	store->flush();
}
