// --drive: the PC's own drive as the box's drive, with a loop device over
// an ISO image standing in for it. The loop device is set up and released
// by the test itself, inside the test's box.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "harness.h"

namespace
{
class PcDrive : public BoxTest
{
protected:
	// A loop device over an image, released on every path out of the test.
	struct LoopDevice
	{
		std::string path;
		explicit LoopDevice(const std::string &image)
		{
			std::string out = outputOf("losetup -f --show -r " + image + " 2>/dev/null");
			if (!out.empty() && out.back() == '\n')
				out.pop_back();
			path = out;
		}
		~LoopDevice()
		{
			if (!path.empty())
				outputOf("losetup -d " + path + " 2>&1");
		}
	};

	const std::string demo = "/tmp/demo";

	int host(const std::string &options, const std::string &keys, std::string *output)
	{
		writeFile("/tmp/keys", keys);
		int status = 0;
		*output = outputOf(std::string(STBHOST_PROGRAM) + " --box " + demo + " " + options +
		                   " --keys /tmp/keys 2>&1 </dev/null", &status);
		return status;
	}
};
}

TEST_F(PcDrive, ALoopDeviceIsTheDriveForTheDriveRowMountCopyAndTheRealTools)
{
#ifndef VOBPLAY_PROGRAM
	GTEST_SKIP() << "the demo box needs the player (vobplay)";
#endif
	ASSERT_EQ(makeDemoBox(demo), "");
	makeDirs("/tmp/tree");
	outputOf("cp -r " SOURCE_DIR "/fixtures/tiny_dvd/VIDEO_TS /tmp/tree/");
	ASSERT_EQ(system("genisoimage -quiet -dvd-video -V 'LOOP DISC' -o /tmp/loop.iso /tmp/tree"), 0);
	LoopDevice loop("/tmp/loop.iso");
	struct stat st;
	if (loop.path.empty() || stat(loop.path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
		GTEST_SKIP() << "no loop device can be set up here (needs root)";

	// The drive row, a copy of the disc, the media information, and the
	// host's disc tray menu, which has no shelf to offer.
	std::string out;
	int status = host("--drive " + loop.path,
	                  "wait \"Plugins\"\nOK\nwait \"Movie List of\"\nGREEN\nwait \"Application finished!\" 60\n"
	                  "EXIT\nwait \"Movie List of\"\nBLUE\nwait \"Burnspeed\"\nGREEN\nwait \"CD/DVD media info\"\n"
	                  "DOWN\nDOWN\nDOWN\nOK\nwait \"Application finished!\" 60\nEXIT\nwait \"Eject\"\nEXIT\n"
	                  "wait \"Burnspeed\"\nEXIT\nwait \"Movie List of\"\nEXIT\nwait \"Plugins\"\n"
	                  "DOWN\nDOWN\nOK\nwait \"the PC's own\"\nOK\nwait \"Plugins\"\nEXIT\n",
	                  &out);
	EXPECT_EQ(status, 0) << out;
	EXPECT_NE(out.find("Play movie from Device /dev/cdroms/cdrom0"), std::string::npos) << out;
	std::string copy = demo + "/hdd/dvd/LOOPDISC";
	bool upper = exists(copy + "/VIDEO_TS/VTS_01_1.VOB"), lower = exists(copy + "/video_ts/vts_01_1.vob");
	ASSERT_TRUE(upper || lower) << out;
	EXPECT_TRUE(readFile(copy + (upper ? "/VIDEO_TS/VTS_01_1.VOB" : "/video_ts/vts_01_1.vob")) ==
	            readFile(SOURCE_DIR "/fixtures/tiny_dvd/VIDEO_TS/VTS_01_1.VOB"));
	// Debian's own tool answers for a real drive (a loop device has no
	// writer behind it to ask).
	EXPECT_NE(out.find("unable to INQUIRY"), std::string::npos) << out;
	EXPECT_EQ(out.find("VIRTUAL DVD-RW"), std::string::npos) << out;
	// The virtual writer's tray was not touched.
	EXPECT_TRUE(exists(demo + "/cdroms/shelf/demo-disc.iso"));
}
