#ifndef MOVORA_SETTINGS_H
#define MOVORA_SETTINGS_H

#include <estring.h>

// The settings in use, shared by every window of the plug-in. They live as
// long as the plug-in stays loaded; the main window's loadSettings fills
// them at each start.
extern eString moviepath;  // title folder
extern eString vply_path;  // player folder
extern eString bin_path;   // tools folder
extern eString dvd_dev;    // drive device node
extern eString speed;      // burn speed as text, "0": none imposed
extern int on_fly;         // on-the-fly flag, stored and written back only
extern eString cur_sel;    // shell-escaped target of the last play, burn or delete

// A key of the store and the text used when the key is missing.
struct SettingKey
{
	const char *key;
	const char *fallback;  // null: none (the player folder depends on the model)
};

// The store's keys of the six settings and their defaults, in the order
// they are written.
struct SettingKeys
{
	SettingKey moviePath, playerPath, toolsPath, device, speed;
	SettingKey fly;  // an integer key
};
extern const SettingKeys settingKeys;

// Reads a text setting from the store into `target`; when the key is
// missing, `target` becomes the fallback (left as it is without one) and
// the result is false. The store's copy is released at once.
bool readSetting(const SettingKey &setting, eString &target);

// Writes all six settings to the store, in the store's key order, and
// flushes it.
void writeSettings();

#endif
