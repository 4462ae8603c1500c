#ifndef STBHOST_HOST_OPTIONS_H
#define STBHOST_HOST_OPTIONS_H

#include <string>

// The host program's command line.
struct HostOptions
{
	std::string keys;       // key script file; empty: key names from stdin
	std::string screens;    // where screens go; empty: stdout
	std::string box;        // persistent box folder; empty: a fresh one
	std::string startup;    // folder of start-up libraries; empty: discwatch
	std::string lang;       // catalogue language; empty: the environment's
	std::string snapshot;   // picture of the screen after the key script (or on F12)
	std::string log;        // where the log goes while the terminal shows the screen
	std::string disc;       // shelf disc to put into the virtual writer's tray first
	std::string drive;      // the PC's own drive the box's drive is, or empty
	int hwType = 3;
	bool lcd = true;
	bool help = false;

	// Parses argv; false with a message on a bad option.
	bool parse(int argc, char **argv, std::string *error);
	static const char *usage();
};

#endif
