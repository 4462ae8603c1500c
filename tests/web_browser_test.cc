// The web front-end in a real browser (tests/web_browser.js), in each of
// Debian's engines: chromium and firefox-esr, headless, open the page of a
// host program serving the demo box, click the remote into Movora, copy the
// disc with GREEN, check the picture it shows, play the tiny film with its
// sound and look at the page at a phone's size. An engine whose program is
// missing is skipped, by name.

#include <stdlib.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"
#include "web_host.h"

namespace {

struct Engine
{
	const char *name;         // as tests/browser_engines.js knows it
	const char *variable;     // the environment variable naming its program
	const char *program;      // Debian's program
	const char *debianPackage;
};

void PrintTo(const Engine &engine, std::ostream *os) { *os << engine.name; }

class WebBrowserTest : public BoxTest, public ::testing::WithParamInterface<Engine>
{
};

}

TEST_P(WebBrowserTest, PageDrivesMovoraPlaysTheFilmAndFitsAPhone)
{
	const Engine &engine = GetParam();
	const char *program = getenv(engine.variable) ? getenv(engine.variable) : engine.program;
	if (access(program, X_OK) != 0)
		GTEST_SKIP() << program << " is missing: no " << engine.name << " to test the page in (sh scripts/deps.sh installs "
			<< engine.debianPackage << ")";
	ASSERT_EQ(system("command -v node >/dev/null"), 0) << "node is missing (sh scripts/deps.sh installs nodejs)";
	ASSERT_TRUE(exists(SOURCE_DIR "/node_modules/puppeteer-core"))
		<< "puppeteer-core is missing: run `npm ci` in the source folder (make build does)";
#ifndef VOBPLAY_PROGRAM
	GTEST_SKIP() << "the player was not built (libdvdread-dev or FFmpeg missing), so there is no demo box";
#endif
	ASSERT_EQ(makeDemoBox("/tmp/demo"), "");

	WebHost host;
	std::string error;
	ASSERT_TRUE(host.start("browser-test-token", {"--box /tmp/demo"}, &error)) << error;
	// The browser's HOME cannot be written, nor made, even by the box's
	// root (it lies below a file), as on a CI machine whose HOME is
	// read-only or missing: all the browser writes goes to the fresh
	// profile and TMPDIR.
	writeFile("/tmp/not-a-folder", "");
	// The screenshot goes to the box's /tmp: the build folder is read-only in the box.
	// A sanitizer's host copies and serves each picture several times more
	// slowly: the page's film then only has to flow, not keep its rate.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
	const char *slow = "MOVORA_SLOW_HOST=1 ";
#else
	const char *slow = "";
#endif
	const std::string name = engine.name;
	std::string command = std::string(slow) + "HOME=/tmp/not-a-folder/home TMPDIR=/tmp node " SOURCE_DIR "/tests/web_browser.js " + name + " '" +
		host.url() + "' /tmp/" + name + "-profile /tmp/web_browser_test.png >/tmp/browser.log 2>&1";
	int status = system(command.c_str());
	EXPECT_EQ(status, 0) << readFile("/tmp/browser.log") << "\nthe host's log:\n" << host.log();
	EXPECT_TRUE(exists("/tmp/web_browser_test.png"));
	EXPECT_EQ(host.log().find("picture written"), std::string::npos) << "F12 on the page wrote on the PC:\n" << host.log();
}

INSTANTIATE_TEST_SUITE_P(Engines, WebBrowserTest,
	::testing::Values(Engine{"chromium", "CHROMIUM", "/usr/bin/chromium", "chromium"},
		Engine{"firefox", "FIREFOX", "/usr/bin/firefox-esr", "firefox-esr"}),
	[](const ::testing::TestParamInfo<Engine> &info) { return std::string(info.param.name); });
