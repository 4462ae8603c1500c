// The box's virtual DVD writer (boxbin/disc.sh and the tools beside it):
// each tool on discs of every kind and state in the tray, run as the
// plug-in runs them, through the box's PATH.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "harness.h"

namespace
{
const std::string kShelf = "/dev/cdroms/shelf";

struct Answer
{
	int status = -1;
	std::string text;   // standard output and error together
};

class VirtualWriter : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		for (const char *tool : {"/usr/bin/growisofs", "/usr/bin/genisoimage", "/usr/bin/xorriso"})
			if (!exists(tool))
				GTEST_SKIP() << tool << " is missing (sh scripts/deps.sh installs it)";
	}

	// Puts the disc NAME on the shelf and into the tray: an ISO image with
	// the label, or an empty image when the label is empty.
	static std::string putDisc(const std::string &name, const std::string &kind, const std::string &state,
	                           const std::string &label)
	{
		std::string image = kShelf + "/" + name + ".iso";
		if (label.empty())
			writeFile(image, "");
		else
			makeIsoImage(image, label);
		writeFile(kShelf + "/" + name + ".disc", "kind=" + kind + "\nstate=" + state + "\n");
		outputOf("ln -sfn shelf/" + name + ".iso " + kDrive);
		return image;
	}

	static Answer run(const std::string &command)
	{
		Answer a;
		a.text = outputOf(command + " 2>&1", &a.status);
		return a;
	}

	static std::string burn(const std::string &label)
	{
		makeIsoImage("/tmp/title.iso", label);
		return "growisofs -use-the-force-luke=tty -Z " + std::string(kDrive) + "=/tmp/title.iso";
	}

	// A 5,368,709,120-byte image, sparse, so it costs no disk.
	static std::string tooBigImage()
	{
		outputOf("truncate -s 5368709120 /tmp/big.iso");
		return "growisofs -use-the-force-luke=tty -Z " + std::string(kDrive) + "=/tmp/big.iso";
	}
	// A folder of three sparse 1.9 GB files.
	static std::string tooBigFolder()
	{
		makeDvdFolder("/tmp/BIG");
		for (const char *vob : {"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB"})
			outputOf(std::string("truncate -s 1900000000 /tmp/BIG/VIDEO_TS/") + vob);
		return "growisofs -use-the-force-luke=tty -Z " + std::string(kDrive) + " -udf -V BIG /tmp/BIG";
	}

	static bool hasVolume(const std::string &image) { return readFile(image).compare(32769, 5, "CD001") == 0; }
};
}

TEST_F(VirtualWriter, MediaInformationDescribesTheDiscInTheTray)
{
	struct Case
	{
		const char *kind, *state, *label;
		std::vector<std::string> lines;
	};
	const Case cases[] = {
		{"DVD-ROM", "complete", "DEMO DISC",
		 {"Mounted Media:         10h, DVD-ROM", "Disc status:           complete", "Number of Sessions:    1",
		  "Number of Tracks:      1", "Volume Label:          DEMO DISC"}},
		{"DVD+RW", "blank", "",
		 {"Mounted Media:         1Ah, DVD+RW", "Disc status:           blank", "State of Last Session: empty",
		  "Free Blocks:           2295104*2KB", "READ CAPACITY:          0*2048=0"}},
		{"DVD-R", "blank", "", {"Mounted Media:         11h, DVD-R Sequential", "Disc status:           blank"}},
		{"DVD-RW", "appendable", "MY MOVIE",
		 {"13h, DVD-RW", "Disc status:           appendable", "State of Last Session: incomplete",
		  "Volume Label:          MY MOVIE"}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.kind);
		std::string image = putDisc("disc", c.kind, c.state, c.label);
		Answer a = run("dvd+rw-mediainfo " + std::string(kDrive));
		EXPECT_EQ(a.status, 0) << a.text;
		for (auto &line : c.lines)
			EXPECT_NE(a.text.find(line), std::string::npos) << line << "\n" << a.text;
		if (*c.label)
		{
			// The used size is the volume's, in 2 KiB blocks.
			long blocks = (long)readFile(image).size() / 2048;
			EXPECT_NE(a.text.find("READ CAPACITY:          " + std::to_string(blocks) + "*2048="), std::string::npos)
				<< a.text;
		}
	}
}

TEST_F(VirtualWriter, AnEmptyTrayAnswersAsAnEmptyDrive)
{
	makeDirs("/var/mnt/dvd");
	// The empty tray as eject leaves it: the drive's node is there.
	run("eject " + std::string(kDrive));
	ASSERT_TRUE(exists(kDrive));
	struct Case
	{
		std::string command, answer;
	};
	const Case cases[] = {
		{"dvd+rw-mediainfo " + std::string(kDrive), "no media mounted"},
		{"dvd+rw-format -force " + std::string(kDrive), "no media mounted"},
		{burn("X"), "No medium found"},
		{"mount " + std::string(kDrive) + " /var/mnt/dvd", "no medium found on /dev/cdroms/cdrom0"},
	};
	for (const Case &c : cases)
	{
		Answer a = run(c.command);
		EXPECT_NE(a.status, 0) << c.command << "\n" << a.text;
		EXPECT_NE(a.text.find(c.answer), std::string::npos) << c.command << "\n" << a.text;
	}
	EXPECT_EQ(outputOf("readlink " + std::string(kDrive)), "no-disc\n") << "no tool made a disc appear";
}

// A writer refuses these before it writes, so the image and its record
// stay exactly as they were.
TEST_F(VirtualWriter, RefusedOperationsLeaveTheDiscUntouched)
{
	struct Case
	{
		const char *kind, *state;
		std::string command, answer;
	};
	const Case cases[] = {
		{"DVD-ROM", "complete", burn("NEW"), "not recognized as recordable"},
		{"DVD-R", "complete", burn("NEW"), "complete and cannot be written again"},
		{"DVD-R", "appendable", burn("NEW"), "-Z needs a blank disc"},
		{"DVD-ROM", "complete", "dvd+rw-format -force " + std::string(kDrive), "not DVD±RW"},
		{"DVD-R", "complete", "dvd+rw-format -force " + std::string(kDrive), "not DVD±RW"},
		// More than the medium holds (2295104 blocks of 2048 bytes,
		// 4,700,372,992 bytes), an image or a folder.
		{"DVD+RW", "complete", tooBigImage(), "/dev/cdroms/cdrom0: 2295104 blocks are free, 2621440 to be written!"},
		{"DVD-RW", "complete", tooBigFolder(), "/dev/cdroms/cdrom0: 2298496 blocks are free, 278"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.command + " on " + c.kind);
		std::string image = putDisc("disc", c.kind, c.state, "OLD LABEL");
		std::string before = readFile(image), record = readFile(kShelf + "/disc.disc");
		Answer a = run(c.command);
		EXPECT_NE(a.status, 0) << a.text;
		EXPECT_NE(a.text.find(":-( "), std::string::npos) << a.text;
		EXPECT_NE(a.text.find(c.answer), std::string::npos) << a.text;
		EXPECT_TRUE(readFile(image) == before) << "the image changed";
		EXPECT_EQ(readFile(kShelf + "/disc.disc"), record);
	}
}

TEST_F(VirtualWriter, BurnMarksTheDiscCompleteAndADvdROnlyOnce)
{
	std::string image = putDisc("blank-dvd-r", "DVD-R", "blank", "");
	Answer first = run(burn("FIRST"));
	ASSERT_EQ(first.status, 0) << first.text;
	EXPECT_EQ(readFile(kShelf + "/blank-dvd-r.disc"), "kind=DVD-R\nstate=complete\n");
	Answer info = run("dvd+rw-mediainfo " + std::string(kDrive));
	EXPECT_NE(info.text.find("Disc status:           complete"), std::string::npos) << info.text;
	EXPECT_NE(info.text.find("Volume Label:          FIRST"), std::string::npos) << info.text;

	std::string before = readFile(image);
	Answer second = run(burn("SECOND"));
	EXPECT_NE(second.status, 0) << second.text;
	EXPECT_TRUE(readFile(image) == before);
}

TEST_F(VirtualWriter, EraseLeavesABlankDiscThatGrowisofsWritesAgain)
{
	for (const char *kind : {"DVD+RW", "DVD-RW"})
	{
		SCOPED_TRACE(kind);
		std::string image = putDisc("rw", kind, "complete", "OLD");
		// Mounted, it is unmounted first rather than blanked under the mount.
		makeDirs("/var/mnt/dvd");
		ASSERT_EQ(run("mount " + std::string(kDrive) + " /var/mnt/dvd").status, 0);
		Answer erase = run("dvd+rw-format -force " + std::string(kDrive));
		ASSERT_EQ(erase.status, 0) << erase.text;
		EXPECT_EQ(outputOf("grep -c ' /var/mnt/dvd ' /proc/self/mounts"), "0\n");
		EXPECT_EQ(erase.text.find(":-("), std::string::npos) << erase.text;
		EXPECT_FALSE(hasVolume(image)) << "no ISO 9660 volume is left";
		EXPECT_EQ(readFile(kShelf + "/rw.disc"), "kind=" + std::string(kind) + "\nstate=blank\n");
		EXPECT_NE(run("dvd+rw-mediainfo " + std::string(kDrive)).text.find("Disc status:           blank"),
		          std::string::npos);

		// Without -use-the-force-luke growisofs stops at a disc that still
		// carries a file system.
		makeIsoImage("/tmp/title.iso", "AGAIN");
		Answer again = run("growisofs -Z " + std::string(kDrive) + "=/tmp/title.iso </dev/null");
		EXPECT_EQ(again.status, 0) << again.text;
		EXPECT_NE(outputOf("isoinfo -d -i " + image).find("Volume id: AGAIN"), std::string::npos);
	}
}

TEST_F(VirtualWriter, EjectEmptiesTheTrayAndKeepsTheDiscOnTheShelf)
{
	std::string image = putDisc("movie", "DVD-ROM", "complete", "MOVIE");
	std::string before = readFile(image);
	// Mounted, as the plug-in's mount leaves it: eject unmounts it first.
	makeDirs("/var/mnt/dvd");
	Answer mount = run("mount " + std::string(kDrive) + " /var/mnt/dvd");
	ASSERT_EQ(mount.status, 0) << mount.text;
	Answer eject = run("eject " + std::string(kDrive));
	EXPECT_EQ(eject.status, 0) << eject.text;
	EXPECT_EQ(outputOf("grep -c ' /var/mnt/dvd ' /proc/self/mounts"), "0\n");
	EXPECT_EQ(outputOf("readlink " + std::string(kDrive)), "no-disc\n");
	EXPECT_TRUE(readFile(image) == before);
	EXPECT_TRUE(exists(kShelf + "/movie.disc"));
	// Ejecting an empty tray is no fault.
	EXPECT_EQ(run("eject " + std::string(kDrive)).status, 0);

	// An image standing in the tray's place, as a test or an older box has
	// it, goes onto the shelf rather than away.
	unlink(kDrive);
	makeIsoImage(kDrive, "LOOSE");
	std::string loose = readFile(kDrive);
	EXPECT_EQ(run("eject " + std::string(kDrive)).status, 0);
	EXPECT_EQ(outputOf("readlink " + std::string(kDrive)), "no-disc\n");
	EXPECT_TRUE(readFile(kShelf + "/ejected-1.iso") == loose);
}

// A burn killed after growisofs wrote but before the record was written:
// the image shows a used disc, and the writer goes by the image.
TEST_F(VirtualWriter, AVolumeOnADiscRecordedBlankCountsAsWritten)
{
	std::string image = putDisc("dvdr", "DVD-R", "blank", "HALF DONE");
	Answer info = run("dvd+rw-mediainfo " + std::string(kDrive));
	EXPECT_NE(info.text.find("Disc status:           complete"), std::string::npos) << info.text;
	std::string before = readFile(image);
	EXPECT_NE(run(burn("OVER")).status, 0);
	EXPECT_TRUE(readFile(image) == before);
}

// -M appends a session to an appendable disc and leaves it appendable;
// -dry-run writes nothing and records nothing.
TEST_F(VirtualWriter, AppendingLeavesTheDiscAppendableAndADryRunNothing)
{
	std::string image = putDisc("dvdr", "DVD-R", "blank", "");
	Answer dry = run(burn("DRY") + " -dry-run");
	EXPECT_EQ(dry.status, 0) << dry.text;
	EXPECT_EQ(readFile(image), "");
	EXPECT_EQ(readFile(kShelf + "/dvdr.disc"), "kind=DVD-R\nstate=blank\n");

	putDisc("dvdr", "DVD-R", "appendable", "FIRST");
	size_t before = readFile(image).size();
	writeFile("/tmp/second/more.txt", "more");
	Answer second = run("growisofs -M " + std::string(kDrive) + " -R -V SECOND /tmp/second");
	ASSERT_EQ(second.status, 0) << second.text;
	EXPECT_EQ(readFile(kShelf + "/dvdr.disc"), "kind=DVD-R\nstate=appendable\n");
	Answer info = run("dvd+rw-mediainfo " + std::string(kDrive));
	EXPECT_NE(info.text.find("Disc status:           appendable"), std::string::npos) << info.text;
	// On an image file growisofs grows the one volume in place, as on an
	// overwritable disc, so there is still one session.
	EXPECT_NE(info.text.find("Volume Label:          SECOND"), std::string::npos) << info.text;
	EXPECT_GT(readFile(image).size(), before);
}
