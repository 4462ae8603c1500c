// A disc whose label, and a title folder whose name, hold terminal escape
// sequences (clear the screen, OSC 52 that writes the clipboard, OSC 0
// that retitles the window): none of their control bytes reaches the log,
// the --keys screens or the web page's /screen.txt; they show as ^[ and ^G.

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
