// The host program: enters the box, loads the start-up libraries, runs the
// runlevels up, offers the plug-in menu, and runs the runlevels down.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "box.h"
#include "devices.h"
#include "disc_option.h"
#include "econfig.h"
#include "edebug.h"
#include "einit.h"
#include "host_options.h"
#include "hostapp.h"
#include "journal.h"
#include "keyscript.h"
#include "listening_socket.h"
#include "log_keeper.h"
#include "optional_parts.h"
#include "output_cleaner.h"
#include "page_addresses.h"
#include "picture_keeper.h"
#ifdef STBHOST_PICTURES
#include "picture_png.h"
#endif
#include "plugin_menu.h"
#include "qr_code.h"
#include "startup_libraries.h"
#include "titles_folder.h"
#include "visible_text.h"

namespace
{
// Whatever the caller left open above the standard three (a folder of the
// PC, a file opened for appending) would be inherited by every program in
// the box, which could reach the PC through it: closed before anything
// else. Valgrind keeps descriptors of its own above the limit it reports,
// and refuses their closing, so the fallback walks /proc/self/fd only up
// to that limit.
void closeInheritedDescriptors()
{
#ifdef SYS_close_range
	if (syscall(SYS_close_range, 3u, ~0u, 0u) == 0)
		return;
#endif
	struct rlimit limit;
	long below = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? (long)limit.rlim_cur : 1L << 20;
	DIR *fds = opendir("/proc/self/fd");
	if (!fds)
	{
		// No /proc: every number the limit allows.
		for (long fd = 3; fd < below && fd < 65536; ++fd)
			close((int)fd);
		return;
	}
	std::vector<int> open;
	while (struct dirent *e = readdir(fds))
	{
		char *end;
		long fd = strtol(e->d_name, &end, 10);
		if (*end == 0 && e->d_name[0] != 0 && fd > 2 && fd < below && fd != dirfd(fds))
			open.push_back((int)fd);
	}
	closedir(fds);
	for (int fd : open)
		close(fd);
}

// A standard descriptor the caller closed is /dev/null, so that nothing the
// host opens later lands on one and is mistaken for it.
void fillTheStandardDescriptors()
{
	for (int fd = 0; fd < 3; ++fd)
		if (fcntl(fd, F_GETFD) < 0)
		{
			int null = open("/dev/null", O_RDWR);
			if (null >= 0 && null != fd)
			{
				dup2(null, fd);
				close(null);
			}
		}
}

// The programs of the box never read the operator's terminal or the
// caller's pipe: standard input is /dev/null from here on (the terminal
// front-end reads the terminal through a descriptor of its own, which no
// child inherits).
void standardInputFromNowhere()
{
	int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
	if (null < 0)
		return;
	dup2(null, 0);
	close(null);
}

// The token in the environment: its bytes overwritten where the system
// shows them (/proc/PID/environ), and the variable removed, so no child
// inherits it.
void forgetTheEnvironmentsToken()
{
	const size_t name = strlen(kWebTokenEnv);
	for (char **e = environ; *e; ++e)
		if (strncmp(*e, kWebTokenEnv, name) == 0 && (*e)[name] == '=')
			memset(*e + name + 1, 'x', strlen(*e + name + 1));
	unsetenv(kWebTokenEnv);
}

// Resolved before entering the box, whose /tmp is not the caller's.
std::string absolute(const std::string &path)
{
	if (path.empty() || path[0] == '/')
		return path;
	char *cwd = getcwd(0, 0);
	std::string result = std::string(cwd ? cwd : ".") + "/" + path;
	free(cwd);
	return result;
}

// Writes a picture of what the TV shows now (the player's frame buffer
// while it holds it) through the keeper outside the box, at `name` (relative
// to the folder the host was started in); false with the reason.
bool savePicture(PictureKeeper &keeper, const std::string &name, std::string *error)
{
	PictureEncoder encode = pictureEncoder();
	if (!encode)
	{
		*error = "this stbhost was built without FreeType and libpng";
		return false;
	}
	std::string png;
	return encode(&png, error) && keeper.write(name, png, error);
}

// The host program's run, step by step; main() lists the steps. A step
// that fails says why on stderr, sets exitCode and returns false.
class HostProgram
{
public:
	int exitCode = 0;

	// The command line; --help is answered here (false with exitCode 0).
	bool readOptions(int argc, char **argv)
	{
		std::string error;
		bool parsed = options.parse(argc, argv, &error);
		// Every process of the box reads the host's command line
		// (/proc/1/cmdline) and inherits its environment: the token is on
		// neither once the box is entered.
		HostOptions::hideWebToken(argc, argv);
		if (parsed)
			parsed = options.takeWebTokenFrom(getenv(kWebTokenEnv), &error);
		forgetTheEnvironmentsToken();
		if (!parsed)
		{
			fprintf(stderr, "stbhost: %s\n%s", error.c_str(), HostOptions::usage());
			return fail(2);
		}
		if (options.help)
		{
			fputs(HostOptions::usage(), stdout);
			return fail(0);
		}
		web = options.webPort >= 0;
		if (web && !hasFrontEnd("web"))
		{
			fprintf(stderr, "stbhost: built without libmicrohttpd, FreeType and libpng, so there is no web front-end\n");
			return fail(2);
		}
		if (web && !options.keys.empty())
		{
			fprintf(stderr, "stbhost: --web and --keys exclude each other: the page is the remote control\n");
			return fail(2);
		}
		// A trailing slash would follow a link at the folder's name.
		while (options.titles.size() > 1 && options.titles.back() == '/')
			options.titles.pop_back();
		std::string why;
		if (!options.titles.empty() && !checkTitlesFolder(options.titles, &why))
		{
			fprintf(stderr, "stbhost: %s\n", why.c_str());
			return fail(2);
		}
		// Without a script, a terminal on stdin is the remote control.
		interactive = !web && options.keys.empty() && isatty(0);
		if (interactive && !hasFrontEnd("terminal"))
		{
			fprintf(stderr, "stbhost: built without ncurses, so there is no terminal front-end;\n"
			                "         give --keys FILE or pipe a key script into stdin\n");
			return fail(2);
		}
		return true;
	}

	// --disc: the shelf disc into the virtual writer's tray, before the box
	// is entered and while a refusal still reaches the caller's terminal.
	bool putTheDiscInTheTray()
	{
		std::string error;
		if (!options.disc.empty() && !putDiscIntoTray(absolute(options.box), options.disc, &error))
		{
			fprintf(stderr, "stbhost: %s\n", error.c_str());
			return fail(2);
		}
		return true;
	}

	// The script, the screen file, the log and the pictures belong to the
	// caller's world: all are opened before the box hides it.
	bool openTheCallersFiles()
	{
		if (interactive || web)
			;
		else if (!options.keys.empty())
		{
			std::ifstream in(options.keys);
			if (!in)
			{
				fprintf(stderr, "stbhost: cannot read %s\n", options.keys.c_str());
				return fail(2);
			}
			scriptText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		}
		else
			scriptText.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
		// The terminal front-end keeps its terminal itself (see
		// TerminalFrontend::start).
		if (!interactive)
			standardInputFromNowhere();
		// Close-on-exec ("e"): a file of the caller's world, never the box's.
		if (!options.screens.empty() && !(screens = fopen(options.screens.c_str(), "we")))
		{
			perror(("stbhost: " + options.screens).c_str());
			return fail(2);
		}

		if (!options.snapshot.empty() && !folderOfExists(options.snapshot))
		{
			perror(("stbhost: the folder of " + options.snapshot).c_str());
			return fail(2);
		}
		return openTheLog() && startThePictureKeeper();
	}

	// The pictures are written outside the box, by the keeper (see
	// picture_keeper.h), which may write only the names known now.
	bool startThePictureKeeper()
	{
		KeyScript names;
		std::vector<std::string> files;
		if (names.parse(scriptText, 0))
			files = names.snapshotFiles();
		if (!options.snapshot.empty())
			files.push_back(options.snapshot);
		if (servedOnEveryAddress() && !isatty(1) && !logFile.empty())
			files.push_back(pagePicture());
		// The folders of the PC the box writes: a link there may be its own.
		std::vector<std::string> boxes;
		if (!options.box.empty())
			boxes.push_back(absolute(options.box));
		for (const std::string &folder : boxWritableFolders())
			boxes.push_back(folder);
		std::string error;
		if (!keeper.start(files, boxes, &error))
		{
			fprintf(stderr, "stbhost: %s\n", error.c_str());
			return fail(1);
		}
		return true;
	}

	static bool folderOfExists(const std::string &path)
	{
		size_t slash = path.rfind('/');
		std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
		struct stat st;
		if (stat(folder.c_str(), &st) < 0)
			return false;
		errno = ENOTDIR;
		return S_ISDIR(st.st_mode);
	}

	// The page's socket is the PC's: made in the box, it would listen on
	// the box's own network only (see listening_socket.h).
	bool openThePagesSocket()
	{
		if (!web)
			return true;
		std::string error;
		options.webSocket = openListeningSocket(options.webHost, options.webPort, &error);
		// The PC's addresses, which the box's own network does not show.
		pageAddressesHere = pageAddresses(options.webHost, interfaceAddresses());
		for (const InterfaceAddress &a : pageAddressesHere)
			options.pageAddresses.push_back(a.ip);
		if (options.webSocket >= 0)
			return true;
		fprintf(stderr, "stbhost: %s\n", error.c_str());
		return fail(1);
	}

	// Moves into the box (host/box.h); the journal goes to its /tmp.
	bool enterTheBox()
	{
		BoxOptions box;
		box.persist = options.box;
		box.drive = options.drive;
		box.titles = absolute(options.titles);
		box.binds = {SOURCE_DIR, BUILD_DIR};
		if (!options.startup.empty())
			box.binds.push_back(options.startup = absolute(options.startup));
		box.boxBin = SOURCE_DIR "/boxbin";
		std::string error;
		if (!enterBox(box, &error))
		{
			fprintf(stderr, "stbhost: %s\n", error.c_str());
			// In the terminal, stderr is the log by now.
			if (interactive)
				dprintf(1, "stbhost: %s\n", error.c_str());
			return fail(1);
		}
		// Nothing in the box may read this process's descriptors or memory
		// (/proc/1/fd, ptrace): its root there is not its root here.
		prctl(PR_SET_DUMPABLE, 0);
		setenv(Journal::envName(), "/tmp/stbhost.journal", 0);
		return true;
	}

	// What the plug-ins ask of the receiver: its type, the catalogue, the store.
	void setUpTheReceiver()
	{
		eSystemInfo::getInstance()->setHwType(options.hwType);
		eSystemInfo::getInstance()->setHasLCD(options.lcd ? 1 : 0);
		HostApp::getInstance()->setCatalogue(BUILD_DIR "/locale", options.lang);
		eConfig::getInstance()->load("/var/etc/stbhost.conf");
	}

	// Parses the key script and says where its screens and pictures go.
	bool prepareTheKeyScript()
	{
		std::string error;
		if (!script.parse(scriptText, &error))
		{
			fprintf(stderr, "stbhost: bad key script: %s\n", error.c_str());
			return fail(2);
		}
		script.onStep = [this](const std::string &step, const std::string &screen) {
			fprintf(screens, "=== %s\n%s\n", visibleText(step).c_str(), visibleText(screen, true).c_str());
			fflush(screens);
			if (!options.snapshot.empty() && !pictureTaken && script.finished())
			{
				pictureTaken = true;
				std::string why;
				if (!savePicture(keeper, options.snapshot, &why))
					fprintf(stderr, "stbhost: cannot write %s: %s\n", options.snapshot.c_str(), why.c_str());
			}
		};
		// Every name is the caller's, as --snapshot's is: the box's own
		// /tmp vanishes with the run, and the picture with it.
		script.onSnapshot = [this](const std::string &file, std::string *why) {
			return savePicture(keeper, file, why);
		};
		return true;
	}

	// The keys come from the terminal (interactive), the web page or the
	// script.
	bool startTheFrontEnd()
	{
		if (interactive || web)
			return startThe(web ? "web" : "terminal");
		HostApp::getInstance()->setKeyScript(&script);
		return true;
	}

	// From here on the plug-ins and the programs they start write: what
	// they print reaches the terminal, the log or the caller cleaned.
	bool ownTheOutput()
	{
		std::string error;
		if (output.start(&error))
			return true;
		fprintf(stderr, "stbhost: %s\n", error.c_str());
		return fail(1);
	}

	// The start-up libraries, the runlevels up, the plug-in menu until it
	// is left, the runlevels down.
	void runTheMenu()
	{
		loadStartupLibraries(options.startup.empty() ? DISCWATCH_PLUGIN : options.startup);
		eInit::setRunlevel(100);
		// Nothing in the web page may end the host: it ends from its own
		// terminal (Ctrl-C), else the viewer could not bring it back.
		runPluginMenu(MOVORA_PLUGIN, !web);
		HostApp::getInstance()->setKeyScript(0);
		eInit::setRunlevel(-1);
	}

	// Gives the terminal back and returns the exit code: 3 when the key
	// script failed or was not run to its end.
	int finish()
	{
		output.stop();
		if (frontEnd)
			frontEnd->stop();
		if (interactive)
			dprintf(1, "stbhost: the log is in %s\n", logFile.c_str());

		if (screens != stdout)
			fclose(screens);
		if (script.failed() || !script.finished())
		{
			for (auto &e : script.errors())
				fprintf(stderr, "stbhost: %s\n", visibleText(e).c_str());
			if (!script.finished())
				fprintf(stderr, "stbhost: the menu was left before the key script ended\n");
			return 3;
		}
		return 0;
	}

private:
	HostOptions options;
	bool interactive = false;
	bool web = false;
	std::vector<InterfaceAddress> pageAddressesHere;
	std::string scriptText;
	FILE *screens = stdout;
	PictureKeeper keeper;
	std::string logFile;
	KeyScript script;
	bool pictureTaken = false;
	OutputCleaner output;
	std::unique_ptr<ProgramFrontEnd> frontEnd;

	bool fail(int code)
	{
		exitCode = code;
		return false;
	}

	// While the terminal or the web page shows the screen, the log
	// (stderr) goes to a file: --log, else the box's stbhost.log. A key
	// script's run logs to stderr.
	bool openTheLog()
	{
		if (interactive || web)
		{
			logFile = absolute(!options.log.empty() ? options.log
			                   : !options.box.empty() ? options.box + "/stbhost.log" : "/tmp/stbhost.log");
			if (!options.box.empty())
				mkdir(absolute(options.box).c_str(), 0755);
		}
		if (logFile.empty())
			return true;
		int fd = openKeptLog(logFile);
		if (fd < 0)
		{
			perror(("stbhost: " + logFile).c_str());
			return fail(2);
		}
		// The web page's operator keeps this terminal: told once where
		// the log goes instead.
		if (web)
			fprintf(stderr, "stbhost: the log is in %s\n", logFile.c_str());
		dup2(fd, 2);
		close(fd);
		return true;
	}

	// The terminal or the web page becomes the screen and the remote
	// control; the web page's address, token included, is the first line
	// on standard output. F12 writes the --snapshot picture, or, where the
	// viewer sits at this PC (the terminal), stbhost-N.png in the caller's
	// folder; the page saves its picture in the browser itself.
	bool startThe(const char *name)
	{
		frontEnd = makeFrontEnd(name);
		// Set first: a press may ask for a picture as soon as it has started.
		frontEnd->snapshot = [this] {
			if (!options.snapshot.empty() || frontEnd->writesPicturesOnThePc())
				writeRequestedPicture();
			else
				eDebug("[web] F12: nothing is written on this PC without --snapshot; the page saves its picture itself");
		};
		FrontEndSettings settings;
		settings.options = options;
		settings.pageDir = SOURCE_DIR "/web";
		std::string error;
		if (!frontEnd->start(settings, &error))
		{
			fprintf(stderr, "stbhost: %s\n", error.c_str());
			// In the terminal, stderr is the log by now.
			if (interactive)
				dprintf(1, "stbhost: %s\n", error.c_str());
			frontEnd.reset();
			return fail(1);
		}
		std::string line = frontEnd->announcement();
		if (!line.empty())
		{
			printf("%s\n", line.c_str());
			tellThePagesAddresses(line);
			fflush(stdout);
		}
		return true;
	}

	// Served on more than loopback (0.0.0.0, ::), the page's address on
	// each of the PC's addresses, after the first line (`url`), and, in a
	// terminal, the first one a phone can reach as a QR code.
	void tellThePagesAddresses(const std::string &url)
	{
		size_t query = url.find("/?token="), colon = url.rfind(':', query);
		if (!servedOnEveryAddress() || query == std::string::npos || colon == std::string::npos)
			return;
		int port = atoi(url.c_str() + colon + 1);
		std::string token = url.substr(query + 8);
		const InterfaceAddress *phone = 0;
		printf("stbhost: the page on this PC's addresses:\n");
		for (const InterfaceAddress &a : pageAddressesHere)
		{
			printf("  %s\n", pageAddress(a, port, token).c_str());
			if (!phone && !a.loopback)
				phone = &a;
		}
		QrModules code = phone ? qrModules(pageAddress(*phone, port, token)) : QrModules();
		if (code.empty())
			return;
		if (isatty(1))
		{
			printf("stbhost: a phone opens %s with its camera:\n%s", phone->ip.c_str(), qrForTerminal(code).c_str());
			return;
		}
#ifdef STBHOST_PICTURES
		// No terminal to draw in: a picture beside the log.
		std::string png, why;
		if (encodePicturePng(qrPicture(code, 720, 576), &png, &why) && keeper.write(pagePicture(), png, &why))
			printf("stbhost: a phone opens %s with its camera: the QR code is %s\n", phone->ip.c_str(),
			       pagePicture().c_str());
		else
			eDebug("[web] cannot write the QR code of the page's address: %s", why.c_str());
#endif
	}

	// With --web on 0.0.0.0 or ::, the page is for the home network too.
	bool servedOnEveryAddress() const
	{
		return web && (options.webHost == "0.0.0.0" || options.webHost == "::");
	}

	// The page's address as a QR code, where no terminal shows one.
	std::string pagePicture() const
	{
		return logFile.substr(0, logFile.rfind('/') + 1) + "stbhost-page.png";
	}

	// F12 in a front-end: the --snapshot picture, or stbhost-N.png in the
	// caller's folder. While the player holds the screen the front-ends'
	// own threads call it (see currentPicture).
	void writeRequestedPicture()
	{
		std::string name = !options.snapshot.empty() ? options.snapshot : "stbhost-" + std::to_string(++shot) + ".png";
		std::string why;
		if (savePicture(keeper, name, &why))
			eDebug("[host] picture written: %s", name.c_str());
		else
			eDebug("[host] cannot write the picture %s: %s", name.c_str(), why.c_str());
	}
	std::atomic<int> shot{0};
};
}

int main(int argc, char **argv)
{
	closeInheritedDescriptors();
	fillTheStandardDescriptors();
	signal(SIGPIPE, SIG_IGN);
	HostProgram host;
	if (!host.readOptions(argc, argv) || !host.putTheDiscInTheTray() || !host.openTheCallersFiles() ||
	    !host.openThePagesSocket() || !host.enterTheBox())
		return host.exitCode;
	host.setUpTheReceiver();
	if (!host.prepareTheKeyScript() || !host.startTheFrontEnd() || !host.ownTheOutput())
		return host.exitCode;
	host.runTheMenu();
	return host.finish();
}
