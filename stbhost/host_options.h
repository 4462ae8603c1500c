#ifndef STBHOST_HOST_OPTIONS_H
#define STBHOST_HOST_OPTIONS_H

#include <stddef.h>

#include <string>

// The shortest access token the web front-end takes: a guessable one would
// open the remote control to anyone who can reach the port.
const size_t kMinWebTokenLength = 16;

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
	std::string webHost;    // with --web: the address the page is served on
	int webPort = -1;       // with --web: its port (0: any free one); -1: no web front-end
	std::string webToken;   // the page's access token; empty: a random one
	std::string disc;       // shelf disc to put into the virtual writer's tray first
	std::string drive;      // the PC's own drive the box's drive is, or empty
	std::string sound = "default";  // the ALSA device the terminal plays the film's sound on; "none": silent
	int hwType = 3;
	bool lcd = true;
	bool help = false;

	// Parses argv; false with a message on a bad option.
	bool parse(int argc, char **argv, std::string *error);
	static const char *usage();

private:
	// Takes --web's ADDR:PORT, [ADDR]:PORT or PORT; false with a message.
	bool parseWebAddress(const std::string &text, std::string *error);
};

#endif
