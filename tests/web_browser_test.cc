// The web front-end in a real browser (tests/web_browser.js): chromium,
// headless, opens the page of a host program serving the demo box, clicks
// the remote into Movora, copies the disc with GREEN and checks the
// picture it shows. Skipped only where chromium cannot be had.

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "harness.h"
#include "web_host.h"

TEST_F(BoxTest, WebPageInChromiumDrivesMovoraAndShowsTheScreen)
{
	const char *chromium = getenv("CHROMIUM") ? getenv("CHROMIUM") : "/usr/bin/chromium";
	if (access(chromium, X_OK) != 0)
		GTEST_SKIP() << chromium << " is missing: no browser to test the page in (sh scripts/deps.sh installs chromium)";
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
	makeDirs("/tmp/home");
	// The screenshot goes to the box's /tmp: the build folder is read-only in the box.
	// A sanitizer's host copies and serves each picture several times more
	// slowly: the page's film then only has to flow, not keep its rate.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
	const char *slow = "MOVORA_SLOW_HOST=1 ";
#else
	const char *slow = "";
#endif
	std::string command = std::string(slow) + "HOME=/tmp/home TMPDIR=/tmp node " SOURCE_DIR "/tests/web_browser.js '" + host.url() +
		"' /tmp/chromium-profile /tmp/web_browser_test.png >/tmp/browser.log 2>&1";
	int status = system(command.c_str());
	EXPECT_EQ(status, 0) << readFile("/tmp/browser.log") << "\nthe host's log:\n" << host.log();
	EXPECT_TRUE(exists("/tmp/web_browser_test.png"));
	EXPECT_EQ(host.log().find("picture written"), std::string::npos) << "F12 on the page wrote on the PC:\n" << host.log();
}
