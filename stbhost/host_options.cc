/*
 * Parses the host's command line into HostOptions one option at a time; the text options are
 * looked up in a table of pointers to members. --web's address, and the token from --web-token,
 * --web-token-file or the environment, each pass their own checks, and each refusal is a single
 * message in *error. parse must run before takeWebTokenFrom: the environment only fills a token
 * that no option gave, and a token taken earlier would make a later --web-token count as a second
 * one. hideWebToken changes only argv and can run once parse has copied the token.
 */
#include "host_options.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace
{
// What a token may hold: it travels unescaped in the page's address.
const char *const tokenCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._~-";

// The options that take a text, and where it goes.
const struct
{
	const char *name;
	// A pointer to member: parse stores the value in this->*field of the options being parsed.
	std::string HostOptions::*field;
} kTextOptions[] = {
	{"--keys", &HostOptions::keys},   {"--screens", &HostOptions::screens},   {"--box", &HostOptions::box},
	{"--startup", &HostOptions::startup}, {"--lang", &HostOptions::lang},   {"--snapshot", &HostOptions::snapshot},
	{"--log", &HostOptions::log},     {"--disc", &HostOptions::disc},         {"--drive", &HostOptions::drive},
	{"--sound", &HostOptions::sound},  {"--titles", &HostOptions::titles},
};
}

bool HostOptions::parseWebAddress(const std::string &text, std::string *error)
{
	// rfind takes the last colon, so an IPv6 address keeps its own colons in the host:
	// "[::1]:9000" gives host "[::1]" and port "9000". With no colon, the whole text is the port.
	size_t colon = text.rfind(':');
	std::string host = colon == std::string::npos ? std::string() : text.substr(0, colon);
	std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
	// The brackets around an IPv6 address are dropped, so "[::1]" becomes "::1".
	if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
		host = host.substr(1, host.size() - 2);
	char *end = 0;
	long v = strtol(port.c_str(), &end, 10);
	if (port.empty() || *end || v < 0 || v > 65535 || port.find_first_not_of("0123456789") != std::string::npos)
	{
		*error = "--web needs ADDR:PORT (or PORT) with a port from 0 to 65535, not '" + text + "'";
		return false;
	}
	// With no host, as in ":0" or "8080", the page binds to the loopback.
	webHost = host.empty() ? "127.0.0.1" : host;
	webPort = (int)v;
	return true;
}

bool HostOptions::takeWebToken(const std::string &token, const std::string &from, std::string *error)
{
	// The character check comes first, so an empty token is refused for its characters; each byte
	// of a non-ASCII letter such as "ä" fails this check too.
	if (token.empty() || token.find_first_not_of(tokenCharacters) != std::string::npos)
	{
		*error = from + " takes letters, digits and . _ ~ - only";
		return false;
	}
	// A token of 15 characters is refused and one of 16 is taken.
	if (token.size() < kMinWebTokenLength)
	{
		*error = from + " needs at least " + std::to_string(kMinWebTokenLength) +
		         " characters (a short one is soon guessed)";
		return false;
	}
	webToken = token;
	return true;
}

bool HostOptions::readWebTokenFile(const std::string &path, std::string *error)
{
	const std::string from = "--web-token-file " + path;
	// Not blocking: a FIFO would otherwise hold the start until a writer came.
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
	struct stat st;
	// fstat works on the descriptor, so the checks apply to the very file that is read.
	if (fd < 0 || fstat(fd, &st) < 0)
	{
		*error = from + ": " + strerror(errno);
		if (fd >= 0)
			close(fd);
		return false;
	}
	// Only a regular file is read, and only when neither group nor others may read it: 0600 and
	// 0400 pass, 0640 and 0604 are refused.
	if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IRGRP | S_IROTH)))
	{
		close(fd);
		*error = from + (S_ISREG(st.st_mode) ? ": others may read it; make it the owner's only (chmod 600)"
		                                     : ": not a regular file");
		return false;
	}
	std::string text;
	char buffer[256];
	ssize_t n;
	// Reading stops at the first newline seen, at 4096 bytes held, or when read ends or fails; a
	// read interrupted by a signal (EINTR) is retried and adds nothing.
	while (text.find('\n') == std::string::npos && text.size() < 4096 &&
	       ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
		text.append(buffer, n > 0 ? n : 0);
	close(fd);
	// Only the first line counts; with no newline, the whole text is the token.
	std::string token = text.substr(0, text.find('\n'));
	// A CRLF line ending leaves a '\r', which would fail the character check.
	if (!token.empty() && token.back() == '\r')
		token.pop_back();
	// from names the file, so every refusal begins with "--web-token-file PATH".
	return takeWebToken(token, from, error);
}

bool HostOptions::takeWebTokenFrom(const char *environment, std::string *error)
{
	// When no variable is set, or an option already gave the token, there is nothing to do and no
	// error.
	if (!environment || !webToken.empty())
		return true;
	return takeWebToken(environment, kWebTokenEnv, error);
}

void HostOptions::hideWebToken(int argc, char **argv)
{
	// A trailing --web-token with no value is skipped. The value is overwritten in place with one
	// 'x' per byte, so its length stays visible but none of its characters do.
	for (int i = 1; i + 1 < argc; ++i)
		if (strcmp(argv[i], "--web-token") == 0)
		{
			++i;
			memset(argv[i], 'x', strlen(argv[i]));
		}
}

bool HostOptions::parse(int argc, char **argv, std::string *error)
{
	for (int i = 1; i < argc; ++i)
	{
		std::string arg = argv[i];
		// Takes the next word as the option's value and moves i past it; it returns false with a
		// message when the option is the last word.
		auto value = [&](std::string &into) {
			if (i + 1 >= argc)
			{
				*error = arg + " needs a value";
				return false;
			}
			into = argv[++i];
			return true;
		};
		// A name found in the table has its value stored straight into its field.
		auto text = std::find_if(std::begin(kTextOptions), std::end(kTextOptions),
		                         [&](const auto &t) { return arg == t.name; });
		// A scratch string for values that are checked before they are kept.
		std::string number;
		if (text != std::end(kTextOptions))
		{
			if (!value(this->*text->field))
				return false;
		}
		else if (arg == "--web")
		{
			if (!value(number) || !parseWebAddress(number, error))
				return false;
		}
		else if (arg == "--web-token" || arg == "--web-token-file")
		{
			// The token may come from one option only; takeWebToken never keeps an empty token, so
			// a non-empty webToken means one was taken already.
			if (!webToken.empty())
			{
				*error = "--web-token and --web-token-file give the token once";
				return false;
			}
			if (!value(number) || !(arg == "--web-token" ? takeWebToken(number, arg, error)
			                                              : readWebTokenFile(number, error)))
				return false;
		}
		else if (arg == "--hwtype")
		{
			if (!value(number))
				return false;
			char *end = 0;
			long v = strtol(number.c_str(), &end, 10);
			// Accepts 0 to 1000; "", "3x", "-1" and "1001" are all refused.
			if (number.empty() || *end || v < 0 || v > 1000)
			{
				*error = "--hwtype needs a number, not '" + number + "'";
				return false;
			}
			hwType = (int)v;
		}
		else if (arg == "--no-lcd")
			lcd = false;
		else if (arg == "--help" || arg == "-h")
			help = true;
		else
		{
			*error = "unknown option " + arg;
			return false;
		}
	}
	// sound starts as "default", so only an explicit "--sound ''" can be empty here.
	if (sound.empty())
	{
		*error = "--sound needs an ALSA device (e.g. default, hw:1) or none";
		return false;
	}
	// These checks run after the loop, so the options may come in any order.
	if (!disc.empty() && !drive.empty())
	{
		*error = "--disc chooses a disc of the virtual writer, which --drive replaces by the PC's own drive";
		return false;
	}
	return true;
}

const char *HostOptions::usage()
{
	return "usage: stbhost [--keys FILE] [--screens FILE] [--box DIR] [--hwtype N] [--no-lcd]\n"
	       "               [--lang LANG] [--startup DIR] [--snapshot FILE.png] [--log FILE]\n"
	       "               [--web ADDR:PORT [--web-token TOKEN | --web-token-file FILE]]\n"
	       "               [--disc NAME | --drive DEVICE] [--sound PCM] [--titles DIR]\n"
	       "  --keys FILE     run the key script; without it the host runs in the terminal when\n"
	       "                  stdin is one, else it reads key script lines from stdin\n"
	       "  --screens FILE  write each step and the screen after it there (default: stdout)\n"
	       "  --box DIR       keep the box's /hdd, /var and drive in DIR (default: a fresh box)\n"
	       "  --disc NAME     put the disc NAME of the box's shelf into the virtual writer's tray\n"
	       "                  (with --box DIR; the shelf is DIR/cdroms/shelf)\n"
	       "  --drive DEVICE  the PC's own drive (a block device, e.g. /dev/sr0) as the box's drive\n"
	       "  --titles DIR    the PC's folder DIR is the box's title folder /hdd/dvd: what the box\n"
	       "                  makes there is DIR's owner's; a read-only DIR lists and plays\n"
	       "  --sound PCM     the ALSA device the terminal plays the film's sound on (default:\n"
	       "                  default; none: no sound)\n"
	       "  --hwtype N      the receiver's hardware type number (default 3)\n"
	       "  --no-lcd        a receiver without front-panel LCD\n"
	       "  --lang LANG     language of the message catalogue\n"
	       "  --startup DIR   load every library of DIR at start-up (default: discwatch)\n"
	       "  --snapshot FILE write the screen as a PNG after the key script's last step\n"
	       "                  (in the terminal: each time F12 is pressed)\n"
	       "  --web ADDR:PORT serve the screen and a remote control to a web browser instead of\n"
	       "                  the terminal (ADDR defaults to 127.0.0.1, port 0 takes a free one);\n"
	       "                  the first line on stdout is the address to open, token included\n"
	       "  --web-token T   the page's access token (default: $STBHOST_WEB_TOKEN, else a new\n"
	       "                  random one each run)\n"
	       "  --web-token-file FILE\n"
	       "                  the token is the first line of FILE, which only its owner may read\n"
	       "  --log FILE      the log while the terminal or the web shows the screen\n"
	       "                  (default: DIR/stbhost.log with --box, else /tmp/stbhost.log)\n";
}
