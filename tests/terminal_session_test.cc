// The host program in a real terminal (a pty), driven by keystrokes: the
// terminal shows the drawing and nothing else. What the plug-ins and the
// commands they start print on standard output goes to the log.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <math.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "harness.h"
#include "listening_card.h"

namespace
{
class TerminalSessionTest : public BoxTest
{
protected:
	// The host program's own box: its /hdd, /var and drive.
	const std::string hostBox = "/var/tmp/termbox";
	int terminal = -1;
	pid_t host = -1;
	std::string seen;  // everything the host wrote to the terminal
	size_t mark = 0;   // where the output after the last keystroke begins

	void TearDown() override
	{
		if (host > 0)
		{
			kill(host, SIGKILL);
			waitpid(host, 0, 0);
		}
		if (terminal >= 0)
			close(terminal);
		BoxTest::TearDown();
	}

	void start(int rows = 40, int cols = 100, const std::string &options = "")
	{
		struct winsize size = {};
		size.ws_row = rows;
		size.ws_col = cols;
		const std::string command = std::string(STBHOST_PROGRAM) + " --box " + hostBox + options;
		host = forkpty(&terminal, 0, 0, &size);
		ASSERT_GE(host, 0);
		if (host == 0)
		{
			setenv("TERM", "xterm", 1);
			execl("/bin/sh", "sh", "-c", command.c_str(), (char *)0);
			_exit(127);
		}
	}

	// Reads what the host writes within `ms` milliseconds; false once the
	// terminal has closed.
	bool readSome(int ms)
	{
		struct pollfd p = {terminal, POLLIN, 0};
		if (poll(&p, 1, ms) <= 0)
			return true;
		char buf[4096];
		ssize_t n = read(terminal, buf, sizeof buf);
		if (n <= 0)
			return false;
		seen.append(buf, n);
		return true;
	}

	// Reads the terminal until `text` shows after the last keystroke or
	// the host ends.
	// The host's box with the tiny film in movora's list and the player.
	void makeFilmBox()
	{
#ifdef VOBPLAY_PROGRAM
		ASSERT_EQ(system(("mkdir -p " + hostBox + "/hdd/dvd " + hostBox + "/var/dvd " + hostBox + "/var/etc && cp -r " SOURCE_DIR
		                  "/fixtures/tiny_dvd " + hostBox + "/hdd/dvd/Tiny_Movie && ln -sf " VOBPLAY_PROGRAM " " + hostBox +
		                  "/var/dvd/vobplay").c_str()),
		          0);
		writeFile(hostBox + "/var/etc/stbhost.conf", "s:/movora/bin/vobplaypath=/var/dvd\n"
		                                             "s:/movora/settings/moviepath=/hdd/dvd\n");
#endif
	}

	bool waitFor(const std::string &text, int seconds = 30)
	{
		// By the clock: while the player's pictures stream, every read
		// returns at once.
		const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
		while (std::chrono::steady_clock::now() < until && seen.find(text, mark) == std::string::npos)
			if (!readSome(100))
				break;
		return seen.find(text, mark) != std::string::npos;
	}

	void press(const std::string &keys)
	{
		mark = seen.size();
		ASSERT_EQ(write(terminal, keys.data(), keys.size()), (ssize_t)keys.size());
	}

	// Reads to the end of the output and returns the host's exit status,
	// or -1 when it has not ended within 30 seconds (it is then killed).
	int finish()
	{
		int status = 0;
		for (int i = 0; i < 300; ++i)
		{
			if (waitpid(host, &status, WNOHANG) == host)
			{
				host = -1;
				// The rest of its output, up to the terminal's end.
				for (int j = 0; j < 100 && readSome(10); ++j)
					;
				return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
			}
			// The host must never block on a full terminal; once the terminal
			// has closed, the host may still take a moment to end.
			if (!readSome(100))
				usleep(100000);
		}
		return -1;  // TearDown kills it
	}
};

TEST_F(TerminalSessionTest, CopyJobPrintsIntoTheLogNotOverTheScreen)
{
#ifndef HAVE_TERMINAL
	GTEST_SKIP() << "built without ncurses";
#else
	makeDirs(hostBox + "/hdd/dvd");
	makeIsoImage(hostBox + "/cdroms/cdrom0", "MARK");
	start();
	ASSERT_TRUE(waitFor("Plugins")) << seen;
	press("\r");  // OK: movora
	ASSERT_TRUE(waitFor("Movie List of")) << seen;
	press("g");  // green: copy the disc
	ASSERT_TRUE(waitFor("Application finished!")) << seen;
	press("\x7f");  // EXIT: the console
	press("\x7f");  // EXIT: movora
	ASSERT_TRUE(waitFor("Plugins")) << seen;
	press("q");
	EXPECT_EQ(finish(), 0);

	EXPECT_TRUE(exists(hostBox + "/hdd/dvd/MARK"));
	// The copy passes the new folder's name through the escaping function,
	// which also prints it on a line of its own; that is log output.
	for (const char *stray : {"MARK\n", "MARK\r\n"})
		EXPECT_EQ(seen.find(stray), std::string::npos) << "stray output on the screen";
	EXPECT_NE(readFile(hostBox + "/stbhost.log").find("\nMARK\n"), std::string::npos)
		<< readFile(hostBox + "/stbhost.log");
#endif
}

// The terminal most windows open with: the host shows a view of the screen
// that follows the focused row of the movie list, marked where it is cut,
// and the keys work as at full size. Ctrl-L draws the view whole, so what
// follows it is exactly what the terminal shows.
TEST_F(TerminalSessionTest, DefaultTerminalShowsAViewThatFollowsTheList)
{
#ifndef HAVE_TERMINAL
	GTEST_SKIP() << "built without ncurses";
#else
	const char *films[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel",
	                       "India", "Juliett", "Kilo", "Lima", "Mike", "November", "Oscar", "Papa",
	                       "Quebec", "Romeo", "Sierra", "Tango", "Uniform", "Victor", "Whiskey",
	                       "Xray", "Yankee", "Zulu"};
	for (const char *film : films)
		makeDirs(hostBox + "/hdd/dvd/" + film + "/VIDEO_TS");
	start(24, 80);
	ASSERT_TRUE(waitFor("Plugins")) << seen;
	EXPECT_EQ(seen.find("too small"), std::string::npos) << seen;
	press("\r");  // OK: movora
	ASSERT_TRUE(waitFor("Movie List of")) << seen;
	press("\x0c");
	ASSERT_TRUE(waitFor("\u25bc")) << "no mark at the cut bottom: " << seen.substr(mark);
	for (int i = 0; i < 10 && readSome(100);)
		++i;
	const std::string atTop = seen.substr(mark);
	EXPECT_NE(atTop.find("Alpha"), std::string::npos) << atTop;
	EXPECT_EQ(atTop.find("\u25b2"), std::string::npos) << "a mark at the top, which is not cut";

	// Down through the list to its end: the list scrolls within the view,
	// the window's title stays in sight, its foot stays cut.
	for (int i = 0; i < 25; ++i)
		press("\033OB");  // DOWN, as xterm sends it in keypad mode
	press("\x0c");
	ASSERT_TRUE(waitFor("Zulu")) << seen.substr(mark);
	for (int i = 0; i < 10 && readSome(100);)
		++i;
	const std::string atEnd = seen.substr(mark);
	EXPECT_NE(atEnd.find("Movie List of"), std::string::npos) << atEnd;
	EXPECT_NE(atEnd.find("\u25bc"), std::string::npos) << atEnd;
	EXPECT_NE(atEnd.find("PgUp/PgDn"), std::string::npos) << "the help line names the keys that move the view";

	// The colour buttons lie below the list, where the focus never goes:
	// PageDown shows them, PageUp goes back.
	press("\033[6~");  // PageDown, as xterm sends it
	ASSERT_TRUE(waitFor("Delete")) << seen.substr(mark);
	ASSERT_TRUE(waitFor("\u25b2")) << seen.substr(mark);
	press("\033[5~");  // PageUp
	ASSERT_TRUE(waitFor("Movie List of")) << seen.substr(mark);

	// The settings (blue) are taller than the view too: the view follows
	// the focus down to the buttons, which only then come into sight.
	press("b");
	ASSERT_TRUE(waitFor("Enter the Device")) << seen.substr(mark);
	EXPECT_EQ(seen.find("Save and Close", mark), std::string::npos) << seen.substr(mark);
	press("\033OB\033OB\033OB\033OB\033OB");  // DOWN x5, as xterm sends it in keypad mode
	ASSERT_TRUE(waitFor("Save changes and close this view")) << seen.substr(mark);
	for (int i = 0; i < 10 && readSome(100);)
		++i;
	press("\x0c");
	ASSERT_TRUE(waitFor("[Save and Close]")) << seen.substr(mark);
	ASSERT_TRUE(waitFor("\u25b2")) << "no mark at the cut top: " << seen.substr(mark);
	for (int i = 0; i < 10 && readSome(100);)
		++i;
	EXPECT_EQ(seen.find("Enter the Device", mark), std::string::npos) << "the view has not moved";

	// The keys work as everywhere: EXIT leaves the settings, then Movora.
	press("\x7f");
	ASSERT_TRUE(waitFor("Movie List of")) << seen.substr(mark);
	press("\x7f");
	ASSERT_TRUE(waitFor("Plugins")) << seen.substr(mark);
	press("q");
	EXPECT_EQ(finish(), 0);
#endif
}

// A resize while running draws the view anew, up to the whole screen.
TEST_F(TerminalSessionTest, ResizeShowsTheWholeScreenAgain)
{
#ifndef HAVE_TERMINAL
	GTEST_SKIP() << "built without ncurses";
#else
	makeDirs(hostBox + "/hdd/dvd");
	start(24, 80);
	ASSERT_TRUE(waitFor("Plugins")) << seen;
	mark = seen.size();
	struct winsize size = {};
	size.ws_row = 40;
	size.ws_col = 100;
	ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &size), 0);
	ASSERT_TRUE(waitFor("q quit (menu)")) << seen.substr(mark);
	press("q");
	EXPECT_EQ(finish(), 0);
#endif
}

// The film's sound reaches the PC's ALSA device: ALSA's file plugin
// stands in for the card and keeps what it was given, which is the
// fixture's 440 Hz tone for about the film's four seconds, heard while the
// film plays at its own pace.
TEST_F(TerminalSessionTest, TheFilmsSoundPlaysOnTheAlsaDevice)
{
#if !defined(HAVE_TERMINAL_SOUND) || !defined(VOBPLAY_PROGRAM)
	GTEST_SKIP() << "built without ncurses, ALSA or the player";
#else
	ASSERT_NO_FATAL_FAILURE(makeFilmBox());
	start(40, 100, " --sound \"file:'/hdd/film.raw',raw\"");
	ASSERT_TRUE(waitFor("Plugins")) << seen;
	press("\r");  // OK: movora
	ASSERT_TRUE(waitFor("Tiny_Movie")) << seen.substr(mark);
	press("\033OB");  // DOWN: past the drive
	press("\r");      // OK: play it
	auto started = std::chrono::steady_clock::now();
	ASSERT_TRUE(waitFor("Player: Enter pause", 15)) << readFile(hostBox + "/stbhost.log");
	mark = seen.size();
	ASSERT_TRUE(waitFor("Movie List of", 20)) << "the film ends by itself\n" << readFile(hostBox + "/stbhost.log");
	const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
	press("\x7f");
	ASSERT_TRUE(waitFor("Plugins")) << seen.substr(mark);
	press("q");
	EXPECT_EQ(finish(), 0);

	const std::string raw = readFile(hostBox + "/hdd/film.raw");
	const size_t frames = raw.size() / 4;
	std::vector<float> left(frames);
	for (size_t i = 0; i < frames; ++i)
	{
		int16_t sample;
		memcpy(&sample, raw.data() + i * 4, 2);
		left[i] = sample / 32768.0f;
	}
	const double seconds = (double)frames / SoundDeviceFile::rate;
	EXPECT_GT(seconds, 3.0) << "about the film's four seconds of sound; the log:\n" << readFile(hostBox + "/stbhost.log");
	EXPECT_LT(seconds, 5.0);
	EXPECT_NEAR(ListeningCard::dominantFrequency(left), 440, 10) << "the fixture's tone";
	EXPECT_GT(played, seconds - 0.5) << "the card was given the sound no faster than it plays";
#endif
}

// Where no ALSA device opens (a PC without a sound card) the film plays
// silent, and the log says why once, however often a film is played.
TEST_F(TerminalSessionTest, WithoutASoundCardTheFilmPlaysSilentAndTheLogSaysSoOnce)
{
#if !defined(HAVE_TERMINAL_SOUND) || !defined(VOBPLAY_PROGRAM)
	GTEST_SKIP() << "built without ncurses, ALSA or the player";
#else
	ASSERT_NO_FATAL_FAILURE(makeFilmBox());
	start(40, 100, " --sound hw:99");
	ASSERT_TRUE(waitFor("Plugins")) << seen;
	press("\r");
	ASSERT_TRUE(waitFor("Tiny_Movie")) << seen.substr(mark);
	press("\033OB");
	for (int film = 0; film < 2; ++film)
	{
		press("\r");
		ASSERT_TRUE(waitFor("Player: Enter pause", 15)) << readFile(hostBox + "/stbhost.log");
		// The help's last keys, on a row of their own in 100 columns.
		EXPECT_TRUE(waitFor("a angle  F12 picture", 5)) << seen.substr(mark);
		press("\033");  // Esc: stop
		ASSERT_TRUE(waitFor("Movie List of", 15)) << readFile(hostBox + "/stbhost.log");
	}
	press("\x7f");
	ASSERT_TRUE(waitFor("Plugins")) << seen.substr(mark);
	press("q");
	EXPECT_EQ(finish(), 0);
	const std::string log = readFile(hostBox + "/stbhost.log");
	const std::string told = "[sound] the film's sound is not played: no ALSA device \"hw:99\"";
	size_t times = 0;
	for (size_t at = log.find(told); at != std::string::npos; at = log.find(told, at + 1))
		++times;
	EXPECT_EQ(times, 1u) << log;
	EXPECT_EQ(log.find("[sound] playing"), std::string::npos) << log;
#endif
}
}
