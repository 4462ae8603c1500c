// A disc whose label, and a title folder whose name, hold terminal escape
// sequences (clear the screen, OSC 52 that writes the clipboard, OSC 0
// that retitles the window): none of their control bytes reaches the log,
// the --keys screens or the web page's /screen.txt; they show as ^[ and ^G.
// Nor does what the plug-in and the player print on the host's standard
// output and error: the host passes both through the same cleaning.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "harness.h"
#ifdef STBHOST_WEB
#include "web_host.h"
#endif

namespace
{
const std::string kBox = "/tmp/hostile-box";
const std::string kLabel = "\x1b[2J\x1b]52;c;SGk=\x07\x1b]0;PWN\x07";
const std::string kFolder = "\x1b]0;PWN\x07MOVIE";

class ControlBytesTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		system(("rm -rf " + kBox).c_str());
		makeDvdFolder(kBox + "/hdd/dvd/" + kFolder);
		makeDirs(kBox + "/var/etc");
		// The label is written into the image's volume descriptor: the
		// image tool would not take these bytes.
		makeIsoImage(kBox + "/cdroms/cdrom0", "PLAIN");
		int fd = open((kBox + "/cdroms/cdrom0").c_str(), O_WRONLY);
		ASSERT_GE(fd, 0);
		std::string field = kLabel + std::string(32 - kLabel.size(), ' ');
		ASSERT_EQ(pwrite(fd, field.data(), field.size(), 32768 + 40), (ssize_t)field.size());
		close(fd);
	}

	static void expectNoControls(const std::string &what, const std::string &text)
	{
		for (char c : {'\x1b', '\x07'})
			EXPECT_EQ(text.find(c), std::string::npos) << what << " holds byte " << (int)c;
	}
};
}

TEST_F(ControlBytesTest, NoneReachesTheLogOrTheKeyScreens)
{
	writeFile("/tmp/keys", "wait \"Plugins\"\nOK\nwait \"Movie List of\"\nGREEN\nwait \"Application finished!\" 30\n"
	                       "EXIT\nsleep 1\nOK\nwait \"Movie List of\" 10\nEXIT\nwait \"Plugins\"\nEXIT\n");
	int status = 0;
	std::string screens = outputOf(std::string(STBHOST_PROGRAM) + " --box " + kBox +
	                               " --keys /tmp/keys 2>/tmp/hostile.log", &status);
	std::string log = readFile("/tmp/hostile.log");
	ASSERT_NE(log.find("[Movora] creating folder for ^[[2J^[]52;c;SGk=^G^[]0;PWN^G"), std::string::npos) << log;
	EXPECT_NE(screens.find("^[]0;PWN^GMOVIE"), std::string::npos) << "the folder shows in the list:\n" << screens;
	expectNoControls("the log", log);
	expectNoControls("the --keys screens", screens);
}

TEST_F(ControlBytesTest, NoneReachesTheHostsOutputFromThePlugInOrThePlayer)
{
	const std::string box = "/tmp/hostile-player-box";
	const std::string osc52 = "\x1b]52;c;SGk=\x07", csi = "\x1b[2J\x9b" "31m";
	system(("rm -rf " + box).c_str());
	makeDvdFolder(box + "/hdd/dvd/Evil" + osc52);
	makeDirs(box + "/var/etc");
	// The player prints on both, as a player failing on that folder would,
	// and so does a child of its own.
	writeFile(box + "/var/dvd/vobplay",
	          "#!/bin/sh\nprintf 'vobplay: No DVD can be read from %s" + csi + "\\n' \"$1\"\n"
	          "printf 'vobplay: No DVD can be read from %s" + csi + "\\n' \"$1\" >&2\n"
	          "sh -c 'cd \"$1\"/nowhere' sh \"$1\"\nexit 1\n",
	          0755);
	writeFile("/tmp/keys", "wait \"Plugins\"\nOK\nwait \"Movie List of\"\nOK\nsleep 1\nwait \"Movie List of\" 10\n"
	                       "EXIT\nwait \"Plugins\"\nEXIT\n");
	int status = 0;
	std::string out = outputOf(std::string(STBHOST_PROGRAM) + " --box " + box +
	                           " --keys /tmp/keys --screens /tmp/screens 2>/tmp/hostile.log", &status);
	EXPECT_EQ(status, 0);
	std::string log = readFile("/tmp/hostile.log");
	// Each did print, and arrived cleaned.
	EXPECT_NE(out.find("/hdd/dvd/Evil^[]52;c;SGk=^G"), std::string::npos) << "the plug-in's line:\n" << out;
	EXPECT_NE(out.find("vobplay: No DVD can be read from /hdd/dvd/Evil^[]52;c;SGk=^G^[[2J^[[31m"), std::string::npos)
		<< out;
	EXPECT_NE(log.find("vobplay: No DVD can be read from /hdd/dvd/Evil^[]52;c;SGk=^G^[[2J^[[31m"), std::string::npos)
		<< log;
	EXPECT_NE(log.find("can't cd to /hdd/dvd/Evil^[]52;c;SGk=^G/nowhere"), std::string::npos) << log;
	expectNoControls("standard output", out);
	expectNoControls("the log", log);
	expectNoControls("the --keys screens", readFile("/tmp/screens"));
	EXPECT_EQ(out.find('\x9b'), std::string::npos);
	EXPECT_EQ(log.find('\x9b'), std::string::npos);
}

#ifdef STBHOST_WEB
TEST_F(ControlBytesTest, NoneReachesTheWebPagesScreenText)
{
	WebHost host;
	const std::string token = "control-bytes-token-0123";
	std::string error;
	ASSERT_TRUE(host.start(token, {"--box " + kBox}, &error)) << error;
	ASSERT_TRUE(host.waitForScreen("Plugins", 10)) << host.log();
	auto res = host.client().Post("/key", {{"X-Token", token}}, "OK", "text/plain");
	ASSERT_TRUE(res);
	std::string screen;
	ASSERT_TRUE(host.waitForScreen("^[]0;PWN^GMOVIE", 10, &screen)) << screen;
	expectNoControls("/screen.txt", screen);
}
#endif
