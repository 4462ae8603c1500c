// The host program: enters the box, loads the start-up libraries, runs the
// runlevels up, offers the plug-in menu, and runs the runlevels down.

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <iostream>
#include <iterator>
#include <fstream>
#include <string>

#include "box.h"
#include "devices.h"
#include "econfig.h"
#include "edebug.h"
#include "einit.h"
#include "host_options.h"
#include "hostapp.h"
#include "journal.h"
#include "keyscript.h"
#include "plugin_menu.h"
#include "startup_libraries.h"

namespace
{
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
}

int main(int argc, char **argv)
{
	signal(SIGPIPE, SIG_IGN);
	HostOptions options;
	std::string error;
	if (!options.parse(argc, argv, &error))
	{
		fprintf(stderr, "stbhost: %s\n%s", error.c_str(), HostOptions::usage());
		return 2;
	}
	if (options.help)
	{
		fputs(HostOptions::usage(), stdout);
		return 0;
	}

	// The script and the screen file belong to the caller's world: both are
	// opened before the box hides it.
	std::string scriptText;
	if (!options.keys.empty())
	{
		std::ifstream in(options.keys);
		if (!in)
		{
			fprintf(stderr, "stbhost: cannot read %s\n", options.keys.c_str());
			return 2;
		}
		scriptText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	else
		scriptText.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
	FILE *screens = stdout;
	if (!options.screens.empty() && !(screens = fopen(options.screens.c_str(), "w")))
	{
		perror(("stbhost: " + options.screens).c_str());
		return 2;
	}

	BoxOptions box;
	box.persist = options.box;
	box.binds = {SOURCE_DIR, BUILD_DIR};
	if (!options.startup.empty())
		box.binds.push_back(options.startup = absolute(options.startup));
	box.boxBin = SOURCE_DIR "/boxbin";
	if (!enterBox(box, &error))
	{
		fprintf(stderr, "stbhost: %s\n", error.c_str());
		return 1;
	}
	setenv(Journal::envName(), "/tmp/stbhost.journal", 0);

	eSystemInfo::getInstance()->setHwType(options.hwType);
	eSystemInfo::getInstance()->setHasLCD(options.lcd ? 1 : 0);
	HostApp::getInstance()->setCatalogue(BUILD_DIR "/locale", options.lang);
	eConfig::getInstance()->load("/var/etc/stbhost.conf");

	KeyScript script;
	if (!script.parse(scriptText, &error))
	{
		fprintf(stderr, "stbhost: bad key script: %s\n", error.c_str());
		return 2;
	}
	script.onStep = [screens](const std::string &step, const std::string &screen) {
		fprintf(screens, "=== %s\n%s\n", step.c_str(), screen.c_str());
		fflush(screens);
	};
	HostApp::getInstance()->setKeyScript(&script);

	loadStartupLibraries(options.startup.empty() ? DISCWATCH_PLUGIN : options.startup);
	eInit::setRunlevel(100);
	runPluginMenu(MOVORA_PLUGIN);
	HostApp::getInstance()->setKeyScript(0);
	eInit::setRunlevel(-1);

	if (screens != stdout)
		fclose(screens);
	if (script.failed() || !script.finished())
	{
		for (auto &e : script.errors())
			fprintf(stderr, "stbhost: %s\n", e.c_str());
		if (!script.finished())
			fprintf(stderr, "stbhost: the menu was left before the key script ended\n");
		return 3;
	}
	return 0;
}
