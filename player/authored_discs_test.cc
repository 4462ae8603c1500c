// The player program on discs authored the way bought ones are
// (fixtures/make_player_discs.sh makes them at test time, once per build
// folder): buttons that act when selected, seamless titles and motion
// menus heard through a sound card, NTSC, subtitles the disc turns on,
// NTSC film, damaged discs and a disc without a first-play program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "authored_disc.h"
#include "disc_navigator.h"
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
const uint32_t kMenuGreen = 0x204020;

bool near(uint32_t a, uint32_t b, int tolerance = 40)
{
	for (int shift = 0; shift <= 16; shift += 8)
		if (abs((int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff)) > tolerance)
			return false;
	return true;
}

std::string disc(const std::string &name)
{
	return authoredDisc(name);
}

class AuthoredDisc : public PlayerBox
{
protected:
	const std::string log = "/tmp/vobplay.log";

	void SetUp() override
	{
		PlayerBox::SetUp();
		unlink("/dev/dsp0");
	}

	// Starts the player; its standard output and error go to `log`.
	void start(const std::string &path) { startPlayer(path, log); }
	uint32_t pixel(int x, int y) { return picture()[(size_t)y * 720 + x]; }
	// The limits only catch a hang: a sanitizer's build on a busy machine
	// is many times slower than the box.
	bool menuShown(double seconds = 60)
	{
		return waitFor([&] { return near(pixel(40, 40), kMenuGreen, 16); }, seconds);
	}
	// White pixels in rows y0..y1 of the middle of the screen.
	int whiteIn(int y0, int y1)
	{
		std::vector<uint32_t> p = picture();
		int n = 0;
		for (int y = y0; y < y1; ++y)
			for (int x = 200; x < 520; ++x)
				n += near(p[(size_t)y * 720 + x], 0xffffff, 30);
		return n;
	}
	// The player's closing line: pictures shown and dropped.
	bool counts(long *shown, long *dropped)
	{
		std::string text = readFile(log);
		size_t at = text.rfind("vobplay: ");
		while (at != std::string::npos && sscanf(text.c_str() + at, "vobplay: %ld pictures shown, %ld dropped", shown, dropped) != 2)
			at = at == 0 ? std::string::npos : text.rfind("vobplay: ", at - 1);
		return at != std::string::npos;
	}
	size_t occurrences(const std::string &what)
	{
		std::string text = readFile(log);
		size_t n = 0;
		for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
			++n;
		return n;
	}
};
}

// A button that plays a title whose title set is gone: OK crashed the
// player as its line asked for the streams of a place libdvdnav never
// reached. The viewer is told in one line and the player returns.
TEST_F(AuthoredDisc, AButtonIntoAMissingTitleSetIsToldNotCrashed)
{
	start(disc("missing_ts"));
	ASSERT_TRUE(menuShown()) << readFile(log);
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	rc.sendKey("OK");
	EXPECT_TRUE(waitFor([&] { return hasMessage(picture()); }, 60)) << readFile(log);
	rc.sendKey("EXIT");
	EXPECT_EQ(finish(60), 1) << readFile(log);
	EXPECT_NE(readFile(log).find("cannot be read"), std::string::npos) << readFile(log);
}

// Keys on a menu, and what the screen then shows. (A pressed button's
// activated colours last a moment: Pacing's test on the test's clock.)
TEST_F(AuthoredDisc, MenusAndSubtitlesAsTheDiscAuthoredThem)
{
	struct Row
	{
		const char *disc;
		std::vector<std::string> keys;
		const char *what;
		std::function<bool()> expected;
	};
	// NTSC: the button's frame is at lines 120-170 of 480, 144-204 of the
	// screen's 576; the subtitle at 420-460, 504-552 on the screen (its
	// lower half looked at, below the on-screen line a key shows).
	const Row table[] = {
		{"autoaction", {"DOWN"}, "moving onto an auto-action button plays its title",
		 [&] { return !near(pixel(40, 40), kMenuGreen, 16); }},
		{"ntsc", {}, "NTSC: the button's frame at its own lines",
		 [&] { return near(pixel(360, 146), 0xffffff, 40) && near(pixel(360, 128), kMenuGreen, 16); }},
		{"ntsc", {"OK"}, "NTSC: the subtitle at its own lines",
		 [&] { return whiteIn(530, 552) > 100 && whiteIn(420, 459) < 20; }},
		{"subtitle_button", {"OK"}, "a button that turns the subtitles on",
		 [&] { return whiteIn(400, 440) > 200; }},
	};
	for (const Row &row : table)
	{
		SCOPED_TRACE(row.what);
		start(disc(row.disc));
		ASSERT_TRUE(menuShown()) << row.disc;
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		for (const std::string &key : row.keys)
			rc.sendKey(key);
		EXPECT_TRUE(waitFor(row.expected, 60));
		rc.sendKey("EXIT");
		EXPECT_EQ(finish(60), 0);
	}
}

TEST_F(AuthoredDisc, SubtitlesATitleTurnsOnAreShown)
{
	start(disc("subtitle_pre"));
	EXPECT_TRUE(waitFor([&] { return whiteIn(400, 440) > 200; }, 60)) << readFile(log);
	rc.sendKey("YELLOW");  // the viewer's choice wins: off
	EXPECT_TRUE(waitFor([&] { return whiteIn(400, 440) < 20; }, 60)) << readFile(log);
	rc.sendKey("EXIT");
	EXPECT_EQ(finish(60), 0);
}

// Where the time line restarts (a seamless join, a motion menu's loop)
// while a card hears the sound, the film plays on: every picture of the
// seamless title reaches the frame buffer or is counted as dropped late,
// none is lost at a join. How many are dropped depends on how busy the
// machine is: the bench measures it (BM_SeamlessJoinsSoundSync,
// BM_MotionMenuLoopSoundSync); when each picture comes is Pacing's test.
TEST_F(AuthoredDisc, RestartedTimeLinesPlayOnWhileTheSoundIsHeard)
{
	const struct { const char *disc; double seconds; long pictures; } table[] = {
		{"seamless", 0, 150},     // to its end: three files of 2 s at 25 pictures a second
		{"motion_menu", 8, 0},    // two loops and more
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.disc);
		std::string path = disc(row.disc), why;
		ASSERT_TRUE(SoundDeviceFile::create("/dev/dsp0", &why)) << why;
		std::unique_ptr<ListeningCard> card(new ListeningCard("/dev/dsp0", SoundDeviceFile::rate / 10));
		ASSERT_TRUE(card->isOpen());
		start(path);
		if (row.seconds > 0)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds((int)(row.seconds * 1000)));
			rc.sendKey("EXIT");
		}
		EXPECT_EQ(finish(120), 0);
		card->stop();
		long shown = 0, dropped = -1;
		ASSERT_TRUE(counts(&shown, &dropped)) << readFile(log);
		EXPECT_GT(shown, 0);
		if (row.pictures)
		{
			EXPECT_EQ(shown + dropped, row.pictures) << shown << " shown, " << dropped << " dropped";
		}
		unlink("/dev/dsp0");
	}
}

// Damaged discs play on past what cannot be read: to the title's end,
// most of its pictures decoded (shown, or dropped where the machine is
// busy), no message. (NTSC film's time is Pacing's test.)
TEST_F(AuthoredDisc, DamagePlaysOn)
{
	const struct { const char *disc; long atLeast, atMost; } table[] = {
		{"junk_sectors", 75, 150},  // of the seamless title's 150
		{"truncated", 50, 120},     // cut at three fifths of its bytes
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.disc);
		std::string path = disc(row.disc);
		auto started = Clock::now();
		start(path);
		bool messageSeen = false;
		int status = -1;
		while ((status = finish(0.1)) == -1 && Clock::now() - started < std::chrono::seconds(120))
			messageSeen = messageSeen || hasMessage(picture());
		EXPECT_EQ(status, 0) << readFile(log);
		EXPECT_FALSE(messageSeen) << "no \"This disc cannot be played\"";
		long shown = 0, dropped = 0;
		ASSERT_TRUE(counts(&shown, &dropped)) << readFile(log);
		EXPECT_GE(shown + dropped, row.atLeast) << readFile(log);
		EXPECT_LE(shown + dropped, row.atMost) << readFile(log);
	}
}

// libdvdread's word that it cannot decrypt is no news on this box.
TEST_F(AuthoredDisc, TheDecryptionBannerIsNotRepeated)
{
	start(disc("seamless"));
	EXPECT_EQ(finish(120), 0);
	EXPECT_LE(occurrences("Encrypted DVD support unavailable"), 1u) << readFile(log);
}

// Without a first-play program the library shows the title menu from the
// "first play" place: it is a menu all the same.
TEST_F(AuthoredDisc, ATitleMenuWithoutFirstPlayIsAMenu)
{
	DiscNavigator nav;
	std::string why;
	ASSERT_TRUE(nav.open(disc("no_first_play"), &why)) << why;
	std::vector<uint8_t> block(2048);
	for (int i = 0; i < 10000; ++i)
	{
		if (nav.read(block.data(), (int)block.size()) > 0)
			continue;
		if (nav.breakKind() == DiscNavigator::Jump)
			nav.readOn();
		else if (nav.breakKind() == DiscNavigator::Wait)
			nav.skipWait();
		else
			break;
	}
	ASSERT_EQ(nav.breakKind(), DiscNavigator::Still);
	EXPECT_TRUE(nav.hasButtons());
	EXPECT_TRUE(nav.inMenu());
}

// EXIT during the film keeps the place in the box's /var, in a file that
// a damaged one does not spoil; the next start offers it on the line, and
// OK goes on from it to the end, which forgets it. (Where the place is and
// how long the offer stands: Pacing's test on the test's clock.)
TEST_F(AuthoredDisc, ExitKeepsThePlaceAndOkGoesOnFromIt)
{
	const std::string fixture = SOURCE_DIR "/fixtures/tiny_dvd", file = "/var/etc/vobplay.resume";
	const struct { const char *before, *key; const char *what; } table[] = {
		{"", "OK", "OK on the offer"},
		{"", "", "no key: the offer goes, the title plays from its start"},
		{"vobplay-resume 9\nwhatever\n", "OK", "a damaged file: ignored with a log line, written anew"},
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.what);
		writeFile(file, row.before);
		start(fixture);
		// Some way into the title: it is playing once a picture is shown,
		// and a busy machine only brings EXIT earlier in it.
		ASSERT_TRUE(waitFor([&] { return fb.sequence() > 2; }, 60)) << readFile(log);
		std::this_thread::sleep_for(std::chrono::milliseconds(2200));
		rc.sendKey("EXIT");
		ASSERT_EQ(finish(60), 0);
		std::string kept = readFile(file);
		EXPECT_EQ(kept.compare(0, 17, "vobplay-resume 1\n"), 0) << kept;
		EXPECT_NE(kept.find(" 1 "), std::string::npos) << "title 1: " << kept;
		if (std::string(row.before).size())
		{
			EXPECT_NE(readFile(log).find("ignored"), std::string::npos) << readFile(log);
		}

		start(fixture);
		EXPECT_TRUE(waitFor([&] { return hasLine(picture()); }, 60)) << "the offer, without a key";
		if (*row.key)
			rc.sendKey(row.key);
		EXPECT_EQ(finish(60), 0);
		EXPECT_EQ(readFile(file), "vobplay-resume 1\n") << "seen to its end: forgotten";
	}
}

// dvdauthor cannot author angle blocks: what can be checked is that a
// title of one angle (and a menu) counts one, and the angle key does not
// move it.
TEST_F(AuthoredDisc, ATitleOfOneAngleHasNoOtherToChangeTo)
{
	DiscNavigator nav;
	std::string why;
	ASSERT_TRUE(nav.open(SOURCE_DIR "/fixtures/menu_dvd", &why)) << why;
	std::vector<uint8_t> block(2048);
	int angle = 0, angles = 0;
	nav.angles(&angle, &angles);
	EXPECT_EQ(angles, 1) << "before anything is read";
	ASSERT_TRUE(nav.playTitle(2));
	for (int i = 0; i < 100 && nav.read(block.data(), (int)block.size()) <= 0; ++i)
		nav.readOn();
	ASSERT_EQ(nav.title(), 2);
	nav.angles(&angle, &angles);
	EXPECT_EQ(angle, 1);
	EXPECT_EQ(angles, 1);
	EXPECT_FALSE(nav.nextAngle());
}

// An angle block patched into the IFO files (dvdauthor cannot author
// one): the title counts two angles, the key's call goes round them, and
// the title plays one angle's cell of the two.
TEST_F(AuthoredDisc, AnglesAreCountedAndChangedRound)
{
	DiscNavigator nav;
	std::string why;
	ASSERT_TRUE(nav.open(disc("angles"), &why)) << why;
	std::vector<uint8_t> block(2048);
	int angle = 0, angles = 0;
	for (int i = 0; i < 100 && nav.read(block.data(), (int)block.size()) <= 0; ++i)
		nav.readOn();
	ASSERT_EQ(nav.title(), 1);
	nav.angles(&angle, &angles);
	EXPECT_EQ(angle, 1);
	EXPECT_EQ(angles, 2);
	EXPECT_TRUE(nav.nextAngle());
	nav.angles(&angle, &angles);
	EXPECT_EQ(angle, 2);
	EXPECT_TRUE(nav.nextAngle());
	nav.angles(&angle, &angles);
	EXPECT_EQ(angle, 1) << "round to the first";

	start(disc("angles"));
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	rc.sendKey("BACKSPACE");
	EXPECT_EQ(finish(120), 0);
	long shown = 0, dropped = 0;
	ASSERT_TRUE(counts(&shown, &dropped)) << readFile(log);
	EXPECT_EQ(shown + dropped, 100) << "one angle of the block and the last cell: 4 of the 6 s";
}
