// The player program on its own, in the test's box: it draws the fixture's
// test picture into the frame buffer device and obeys the remote control.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "frame_buffer_file.h"
#include "harness.h"
#include "player_box.h"
#include "listening_card.h"
#include "picture_colours.h"
#include "remote_control_pipe.h"
#include "sound_device_file.h"

namespace
{
using Clock = std::chrono::steady_clock;
const std::string kFixture = SOURCE_DIR "/fixtures/tiny_dvd";
const std::string kMenuDisc = SOURCE_DIR "/fixtures/menu_dvd";
const std::string kLoopDisc = SOURCE_DIR "/fixtures/loop_dvd";

// The menu disc's pictures (fixtures/make_menu_dvd.sh): the notice's blue,
// the menu's green, and a point on each button's highlight frame.
const uint32_t kNoticeBlue = 0x203060, kMenuGreen = 0x204020;
struct Point { int x, y; };
const Point kPlayFrame = {196, 280}, kNoticeFrame = {196, 400};

bool near(uint32_t a, uint32_t b, int tolerance = 24)
{
	for (int shift = 0; shift <= 16; shift += 8)
		if (abs((int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff)) > tolerance)
			return false;
	return true;
}

// A bound only a hang reaches: a sanitizer's build on a busy machine is
// many times slower than the box.
const double kHang = 60;

class Player : public PlayerBox
{
protected:
	void start(const std::string &disc) { startPlayer(disc); }
	// Whether a picture after `before` is complete within `seconds`.
	bool drawnWithin(uint32_t before, double seconds)
	{
		auto until = Clock::now() + std::chrono::milliseconds((int)(seconds * 1000));
		while (Clock::now() < until)
		{
			uint32_t now = fb.sequence();
			if (now != before && !(now & 1))
				return true;
			fb.waitForChange(now, 50);
		}
		return false;
	}
	// Waits up to `seconds` for a picture whose pixel at `p` is near `rgb`.
	bool seenWithin(Point p, uint32_t rgb, double seconds, bool want = true)
	{
		auto until = Clock::now() + std::chrono::milliseconds((int)(seconds * 1000));
		while (Clock::now() < until)
		{
			std::vector<uint32_t> pixels = picture();
			if (near(pixels[(size_t)p.y * 720 + p.x], rgb) == want)
				return true;
			fb.waitForChange(fb.sequence(), 50);
		}
		return false;
	}
};
}

TEST_F(Player, DrawsTheTestPictureAndStopsAtExit)
{
	start(kFixture);
	ASSERT_TRUE(waitFor([&] { return showsTestPicture(picture()); }, kHang));
	std::vector<uint32_t> pixels = picture();
	expectTestPicture(pixels);
	EXPECT_FALSE(hasLine(pixels)) << "no key, no line";
	EXPECT_FALSE(hasMessage(pixels));
	ASSERT_TRUE(rc.sendKey("EXIT"));
	EXPECT_EQ(finish(kHang), 0) << "EXIT ends the player";
}

TEST_F(Player, PlaysTheTitleToItsEndAndReturnsByItself)
{
	uint32_t before = fb.sequence();
	start(kFixture + "/VIDEO_TS/");
	EXPECT_EQ(finish(kHang), 0) << "a 4-second title";
	EXPECT_GT(fb.sequence() - before, 2u) << "pictures were shown (how many, on time: Pacing)";
}

// The program's own pause, through its devices; when pictures come is the
// playback loop's test on the test's clock (Pacing).
TEST_F(Player, PausesAndResumesWithOkAndShowsTheLine)
{
	start(kFixture);
	ASSERT_TRUE(waitFor([&] { return fb.sequence() > 2; }, kHang)) << "the film began";
	rc.sendKey("OK");
	ASSERT_TRUE(waitFor([&] { return hasLine(picture()); }, kHang)) << "the on-screen line shows while paused";
	uint32_t paused = fb.sequence();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	EXPECT_EQ(fb.sequence(), paused) << "no picture while paused";
	rc.sendKey("OK");
	EXPECT_TRUE(waitFor([&] { return fb.sequence() != paused; }, kHang)) << "OK resumes";
	rc.sendKey("EXIT");
	EXPECT_EQ(finish(kHang), 0);
}

TEST_F(Player, AnUnreadableDiscShowsAMessageAndFails)
{
	writeFile("/hdd/broken/VIDEO_TS/VIDEO_TS.IFO", "not a DVD");
	const std::string discs[] = {"/hdd/broken", "/hdd/no-such-disc.iso"};
	for (const std::string &disc : discs)
	{
		uint32_t before = fb.sequence();
		start(disc);
		EXPECT_TRUE(drawnWithin(before, kHang)) << disc;
		EXPECT_TRUE(hasMessage(picture())) << disc;
		EXPECT_EQ(finish(1), -1) << disc << ": the message stays a few seconds";
		EXPECT_EQ(finish(kHang), 1) << disc;
	}
}

// A disc whose title's program map names cell 0 as its first chapter's
// entry (byte 4364 of VTS_01_0.IFO and .BUP): the player reads nothing
// outside what the disc gave it (the ASan build reports any such read),
// shows why it cannot play it (libdvdnav itself would abort on it) and
// still obeys the remote control.
TEST_F(Player, AProgramMapBeforeTheFirstCellIsNoFault)
{
	outputOf("cp -r " + kFixture + " /hdd/hostile");
	for (const char *file : {"/hdd/hostile/VIDEO_TS/VTS_01_0.IFO", "/hdd/hostile/VIDEO_TS/VTS_01_0.BUP"})
	{
		int fd = open(file, O_WRONLY);
		ASSERT_GE(fd, 0) << file;
		ASSERT_EQ(pwrite(fd, "\0", 1, 4364), 1);
		close(fd);
	}
	uint32_t before = fb.sequence();
	start("/hdd/hostile");
	EXPECT_TRUE(drawnWithin(before, kHang));
	ASSERT_TRUE(rc.sendKey("EXIT"));
	int status = finish(kHang);
	EXPECT_TRUE(status == 0 || status == 1) << "ended by " << status;
}

TEST_F(Player, ExitEndsTheMessageEarly)
{
	setenv("VOBPLAY_MESSAGE_SECONDS", "600", 1);  // only EXIT ends it within the limit
	uint32_t before = fb.sequence();
	start("/hdd/nothing");
	unsetenv("VOBPLAY_MESSAGE_SECONDS");
	ASSERT_TRUE(drawnWithin(before, kHang));
	rc.sendKey("EXIT");
	EXPECT_EQ(finish(kHang), 1);
}

TEST_F(Player, TakesTheDiscInEveryFormAndKeepsItsCacheAndJournal)
{
	setenv("DVDCSS_CACHE", "/tmp/cache", 1);
	const std::string args[] = {kFixture, kFixture + "/VIDEO_TS/", kFixture + "/VIDEO_TS/VIDEO_TS.IFO"};
	for (const std::string &arg : args)
	{
		writeFile(kJournalPath, "");
		uint32_t before = fb.sequence();
		start(arg);
		EXPECT_TRUE(drawnWithin(before, kHang)) << arg << ": it draws";
		rc.sendKey("EXIT");
		EXPECT_EQ(finish(kHang), 0) << arg;
		EXPECT_EQ(readFile(kJournalPath), "player vobplay " + arg + "\nplayer vobplay ended 0\n");
		EXPECT_EQ(readFile("/tmp/cache/last-disc"), kFixture + "\n");
	}
	unsetenv("DVDCSS_CACHE");
	const std::vector<std::vector<const char *>> wrong = {{"vobplay"}, {"vobplay", ""}, {"vobplay", "a", "b"}};
	for (auto argv : wrong)
	{
		argv.push_back(0);
		pid = fork();
		if (pid == 0)
		{
			int null = open("/dev/null", O_WRONLY);
			dup2(null, 2);
			execv(VOBPLAY_PROGRAM, const_cast<char **>(argv.data()));
			_exit(127);
		}
		EXPECT_EQ(finish(kHang), 2) << "one argument, no more, no less";
	}
}

TEST_F(Player, FollowsTheDiscFromItsNoticeToItsMenuAndFeature)
{
	start(kMenuDisc);
	const Point corner = {40, 40};
	EXPECT_TRUE(seenWithin(corner, kNoticeBlue, kHang)) << "first play shows the notice";
	EXPECT_TRUE(seenWithin(corner, kMenuGreen, kHang)) << "the notice's end calls the menu";
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	std::vector<uint32_t> menu = picture();
	EXPECT_FALSE(near(menu[kPlayFrame.y * 720 + kPlayFrame.x], kMenuGreen)) << "the first button is highlighted";
	EXPECT_TRUE(near(menu[kNoticeFrame.y * 720 + kNoticeFrame.x], kMenuGreen)) << "the second is not";
	std::this_thread::sleep_for(std::chrono::seconds(1));
	EXPECT_TRUE(near(picture()[corner.y * 720 + corner.x], kMenuGreen)) << "the menu waits for a button";

	rc.sendKey("DOWN");
	EXPECT_TRUE(seenWithin(kPlayFrame, kMenuGreen, kHang)) << "DOWN leaves the first button";
	EXPECT_FALSE(near(picture()[kNoticeFrame.y * 720 + kNoticeFrame.x], kMenuGreen)) << "and lights the second";
	rc.sendKey("UP");
	EXPECT_TRUE(seenWithin(kPlayFrame, kMenuGreen, kHang, false)) << "UP goes back along the disc's link";

	rc.sendKey("OK");
	// The feature is 16:9: black bars above and below the test picture.
	EXPECT_TRUE(seenWithin(corner, 0x000000, kHang)) << "OK on Play starts the feature";
	EXPECT_FALSE(near(picture()[288 * 720 + 360], kMenuGreen));
	rc.sendKey("EXIT");
	EXPECT_EQ(finish(kHang), 0);
}

TEST_F(Player, ADiscWhoseProgramLoopsIsGivenUp)
{
	uint32_t before = fb.sequence();
	start(kLoopDisc);
	EXPECT_TRUE(drawnWithin(before, kHang)) << "the viewer is told why";
	EXPECT_TRUE(hasMessage(picture()));
	rc.sendKey("EXIT");
	EXPECT_EQ(finish(kHang), 1);
}

TEST_F(Player, DamagedSubpicturePacketsAreSkipped)
{
	// Every subpicture packet of the menu and the feature has its body
	// overwritten: the buttons' picture and the subtitle are garbage.
	ASSERT_EQ(system(("cp -r " + kMenuDisc + " /hdd/damaged").c_str()), 0);
	for (const char *name : {"/hdd/damaged/VIDEO_TS/VIDEO_TS.VOB", "/hdd/damaged/VIDEO_TS/VTS_02_1.VOB"})
	{
		std::string vob = readFile(name);
		int damaged = 0;
		for (size_t i = 0; i + 128 < vob.size(); ++i)
		{
			if (vob.compare(i, 4, std::string("\0\0\1\xbd", 4)) != 0)
				continue;
			size_t payload = i + 9 + (uint8_t)vob[i + 8];
			if (payload + 100 >= vob.size() || (uint8_t)vob[payload] != 0x20)
				continue;
			for (size_t k = payload + 3; k < payload + 100; ++k)
				vob[k] = (char)(k * 37 + 11);
			++damaged;
		}
		EXPECT_GT(damaged, 0) << name;
		writeFile(name, vob);
	}
	start("/hdd/damaged");
	const Point corner = {40, 40};
	EXPECT_TRUE(seenWithin(corner, kMenuGreen, kHang)) << "the menu's picture still shows";
	rc.sendKey("OK");
	rc.sendKey("YELLOW");
	std::this_thread::sleep_for(std::chrono::seconds(1));
	rc.sendKey("EXIT");
	EXPECT_EQ(finish(kHang), 0) << "no crash";
}

// The player's sound goes into the box's sound device: OK holds it with
// the pictures, EXIT drops what nobody has heard yet.
TEST_F(Player, PauseHoldsTheSoundAndExitDropsWhatIsUnheard)
{
	std::string why;
	ASSERT_TRUE(SoundDeviceFile::create("/dev/dsp0", &why)) << why;
	ListeningCard card("/dev/dsp0");
	ASSERT_TRUE(card.isOpen()) << card.error;
	start(kFixture);
	ASSERT_TRUE(waitFor([&] { return card.frames() > SoundDeviceFile::rate * 3 / 4; }, kHang)) << "sound is heard";
	EXPECT_NEAR(ListeningCard::dominantFrequency(card.samples()), 440, 10) << "the fixture's tone";
	rc.sendKey("OK");
	ASSERT_TRUE(waitFor([&] { return hasLine(picture()); }, kHang)) << "paused";
	// What the card held when the pause came is still heard: at most the
	// device's own queue, then nothing.
	const size_t paused = card.frames();
	std::this_thread::sleep_for(std::chrono::milliseconds(600));
	EXPECT_LE(card.frames(), paused + SoundDeviceFile::rate / 5) << "no sound while paused";
	const size_t held = card.frames();
	rc.sendKey("OK");
	EXPECT_TRUE(waitFor([&] { return card.frames() > held + SoundDeviceFile::rate / 5; }, kHang)) << "OK resumes the sound";
	rc.sendKey("EXIT");
	EXPECT_EQ(finish(kHang), 0);
	card.stop();
	SoundDeviceFile ring;
	ASSERT_TRUE(ring.open("/dev/dsp0", &why)) << why;
	int16_t rest[2 * 4800];
	EXPECT_EQ(ring.read(rest, 4800, 0), 0u) << "what was written and not heard is dropped at EXIT";
	EXPECT_LT(card.frames(), (size_t)(3.9 * SoundDeviceFile::rate)) << "the film was left before its 4 s end";
}

// Without a sound device, or with nobody listening to it, the film plays
// silent at the wall clock's pace and ends as before.
TEST_F(Player, PlaysWithoutSoundWhereNobodyListens)
{
	std::string why;
	for (bool device : {false, true})
	{
		unlink("/dev/dsp0");
		if (device)
		{
			ASSERT_TRUE(SoundDeviceFile::create("/dev/dsp0", &why)) << why;
		}
		uint32_t before = fb.sequence();
		start(kFixture);
		EXPECT_EQ(finish(60), 0) << (device ? "a device nobody reads" : "no device");
		EXPECT_GT(fb.sequence(), before) << "pictures were shown";
	}
}
