#ifndef STBHOST_HOST_OPTIONS_H
#define STBHOST_HOST_OPTIONS_H

#include <stddef.h>

#include <string>
#include <vector>

// The shortest access token the web front-end takes: a guessable one would
// open the remote control to anyone who can reach the port.
const size_t kMinWebTokenLength = 16;

// The environment variable that may hold the token instead of the command
// line, which every process of the box can read.
constexpr const char *kWebTokenEnv = "STBHOST_WEB_TOKEN";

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
	int webSocket = -1;     // the page's listening socket, opened before the box is entered
	std::vector<std::string> pageAddresses;  // the PC's addresses it answers on, read then; empty: any
	std::string disc;       // shelf disc to put into the virtual writer's tray first
	std::string drive;      // the PC's own drive the box's drive is, or empty
	std::string titles;     // a PC folder that is the box's /hdd/dvd, or empty
	std::string sound = "default";  // the ALSA device the terminal plays the film's sound on; "none": silent
	int hwType = 3;
	bool lcd = true;
	bool help = false;

	// Parses argv; false with a message on a bad option.
	bool parse(int argc, char **argv, std::string *error);
	static const char *usage();

	// The token from the environment (kWebTokenEnv), where neither option
	// gave one; false with a message when it is no good token.
	bool takeWebTokenFrom(const char *environment, std::string *error);

	// Overwrites the value of every --web-token in argv's own memory, so
	// that the command line the system shows (/proc/PID/cmdline) no longer
	// holds the token.
	static void hideWebToken(int argc, char **argv);

private:
	// Takes a token from `from` (an option's name, the variable's);
	// false with a message when it is unfit for the page's address.
	bool takeWebToken(const std::string &token, const std::string &from, std::string *error);
	// --web-token-file: the first line of a regular file only its owner
	// may read; false with a message.
	bool readWebTokenFile(const std::string &path, std::string *error);
	// Takes --web's ADDR:PORT, [ADDR]:PORT or PORT; false with a message.
	bool parseWebAddress(const std::string &text, std::string *error);
};

#endif
