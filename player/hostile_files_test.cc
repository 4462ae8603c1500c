// The player among files a program in the box has put in its way: its own
// settings and resume file, and a disc's files, that are FIFOs, links to
// /dev/zero or folders; and a read that waits for good. Nothing of this
// holds the player or makes it grow: it goes on with its defaults, or
// tells the viewer which file spoils the disc and ends.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "disc_files.h"
#include "harness.h"
#include "own_files.h"
#include "picture_colours.h"
#include "player_box.h"
#include "player_settings.h"
#include "resume_points.h"

namespace
{
const std::string kFixture = SOURCE_DIR "/fixtures/tiny_dvd";
const std::string kMenuDisc = SOURCE_DIR "/fixtures/menu_dvd";
// Long enough that only a hang reaches it.
const double kHang = 30;

enum class Kind { LinkToZero, Fifo, Folder };

const char *name(Kind kind)
{
	return kind == Kind::LinkToZero ? "a link to /dev/zero" : kind == Kind::Fifo ? "a FIFO" : "a folder";
}

// What the player calls the thing it finds there.
const char *told(Kind kind)
{
	return kind == Kind::LinkToZero ? "is a device" : kind == Kind::Fifo ? "is a FIFO" : "is a folder";
}

void put(Kind kind, const std::string &path)
{
	unlink(path.c_str());
	rmdir(path.c_str());
	switch (kind)
	{
	case Kind::LinkToZero:
		ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0) << path;
		break;
	case Kind::Fifo:
		ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
		break;
	case Kind::Folder:
		ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
		break;
	}
}

// Whether it is still what put() made.
bool still(Kind kind, const std::string &path)
{
	struct stat st;
	if (lstat(path.c_str(), &st) < 0)
		return false;
	return kind == Kind::LinkToZero ? S_ISLNK(st.st_mode) : kind == Kind::Fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode);
}

size_t count(const std::string &text, const std::string &what)
{
	size_t n = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		++n;
	return n;
}
}

class HostileFiles : public PlayerBox
{
protected:
	const std::string log = "/tmp/vobplay.log";

	void TearDown() override
	{
		unsetenv("VOBPLAY_CALL_SECONDS");
		PlayerBox::TearDown();
	}
	bool waitFor(const std::function<bool()> &done, double seconds = kHang)
	{
		return PlayerBox::waitFor(done, seconds);
	}
	bool logHas(const std::string &what)
	{
		return waitFor([&] { return readFile(log).find(what) != std::string::npos; });
	}
	// The player's exit status; a player that hangs is ended, so that the
	// next row starts alone.
	int ended()
	{
		int status = finish(kHang);
		if (pid > 0)
		{
			kill(pid, SIGKILL);
			waitpid(pid, 0, 0);
			pid = -1;
		}
		return status;
	}
};

class OwnFiles : public BoxTest
{
};

// A program in the box put something other than a file in place of the
// player's settings or its resume file: the player neither waits on it
// nor reads it without end. It says so once, plays with its defaults,
// ends at EXIT, and leaves the thing as it found it (EXIT during the film
// would write a resume point).
TEST_F(HostileFiles, OwnFilesThatAreNoFilesAreLeftAlone)
{
	for (const char *file : {"/var/etc/vobplay.conf", "/var/etc/vobplay.resume"})
		for (Kind kind : {Kind::LinkToZero, Kind::Fifo, Kind::Folder})
		{
			SCOPED_TRACE(std::string(file) + " as " + name(kind));
			makeDirs("/var/etc");
			put(kind, file);
			uint32_t before = fb.sequence();
			startPlayer(kFixture, log);
			EXPECT_TRUE(waitFor([&] { uint32_t now = fb.sequence(); return now != before && !(now & 1); }))
				<< "the film starts: " << readFile(log);
			EXPECT_TRUE(logHas(std::string(file) + " " + told(kind) + ", not a file: left alone")) << readFile(log);
			ASSERT_TRUE(rc.sendKey("EXIT"));
			EXPECT_EQ(ended(), 0) << readFile(log);
			EXPECT_EQ(count(readFile(log), std::string(file) + " is "), 1u) << "told once: " << readFile(log);
			EXPECT_TRUE(still(kind, file)) << "left alone";
			EXPECT_FALSE(exists(std::string(file) + ".new"));
			unlink(file);
			rmdir(file);
		}
}

// A VOB of an authored folder that is a FIFO, or a link to /dev/zero, and
// an image that is a FIFO: the viewer is told which file spoils the disc,
// and the player ends as for any disc it cannot play.
TEST_F(HostileFiles, ADiscFileThatIsNoFileIsNamedAndTheDiscGivenUp)
{
	const struct { const char *disc, *file; Kind kind; const char *named; } table[] = {
		{"/hdd/disc", "/hdd/disc/VIDEO_TS/VTS_01_1.VOB", Kind::Fifo, "VIDEO_TS/VTS_01_1.VOB is a FIFO"},
		{"/hdd/disc", "/hdd/disc/VIDEO_TS/VTS_01_1.VOB", Kind::LinkToZero, "VIDEO_TS/VTS_01_1.VOB is a device"},
		{"/hdd/disc", "/hdd/disc/VIDEO_TS/VIDEO_TS.BUP", Kind::Folder, "VIDEO_TS/VIDEO_TS.BUP is a folder"},
		{"/hdd/disc.iso", "/hdd/disc.iso", Kind::Fifo, "disc.iso is a FIFO, not a disc image"},
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(std::string(row.file) + " as " + name(row.kind));
		outputOf("rm -rf /hdd/disc /hdd/disc.iso; cp -r " + kFixture + " /hdd/disc");
		put(row.kind, row.file);
		writeFile(kJournalPath, "");
		uint32_t before = fb.sequence();
		startPlayer(row.disc, log);
		EXPECT_TRUE(waitFor([&] { return fb.sequence() != before && hasMessage(picture()); })) << readFile(log);
		EXPECT_TRUE(logHas(row.named)) << readFile(log);
		ASSERT_TRUE(rc.sendKey("EXIT"));
		EXPECT_EQ(ended(), 1) << readFile(log);
		EXPECT_NE(readFile(kJournalPath).find(std::string("player vobplay cannot play: ") + row.named),
		          std::string::npos) << readFile(kJournalPath);
	}
}

// The files of a DVD folder, each of the kinds it may find, as the check
// before libdvdread sees them: only regular files (links to them followed)
// pass, wherever libdvdread would look for them.
TEST_F(HostileFiles, TheDiscFilesCheckPassesOnlyRegularFiles)
{
	const std::string socketPath = "/hdd/socket";
	int sock = socket(AF_UNIX, SOCK_STREAM, 0);
	ASSERT_GE(sock, 0);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	strcpy(address.sun_path, socketPath.c_str());
	ASSERT_EQ(bind(sock, (struct sockaddr *)&address, sizeof address), 0);
	writeFile("/hdd/elsewhere.vob", "a regular file");
	const struct { const char *name, *link; const char *expected; } table[] = {
		{"VIDEO_TS/VTS_01_1.VOB", "/hdd/elsewhere.vob", ""},
		{"VIDEO_TS/VTS_01_0.IFO", "/dev/null", "VIDEO_TS/VTS_01_0.IFO is a device, not a file"},
		{"VIDEO_TS/vts_01_1.vob", "/hdd/socket", "VIDEO_TS/vts_01_1.vob is a socket, not a file"},
		{"VIDEO_TS/VTS_01_2.VOB", "/hdd/nothing", "VIDEO_TS/VTS_01_2.VOB is a link to no file"},
		{"video_ts/VTS_01_0.BUP", "/dev/zero", "video_ts/VTS_01_0.BUP is a device, not a file"},
		{"VIDEO_TS.IFO", "/dev/zero", "VIDEO_TS.IFO is a device, not a file"},
		{"VIDEO_TS/NOTES.TXT", "/dev/zero", ""},
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.name);
		makeDirs("/hdd/folder/VIDEO_TS");
		makeDirs("/hdd/folder/video_ts");
		const std::string path = std::string("/hdd/folder/") + row.name;
		ASSERT_EQ(symlink(row.link, path.c_str()), 0);
		std::string why;
		EXPECT_EQ(checkDiscFiles("/hdd/folder", &why), !*row.expected);
		EXPECT_EQ(why, row.expected);
		unlink(path.c_str());
	}
	std::string why;
	EXPECT_TRUE(checkDiscFiles(kFixture, &why)) << why;
	EXPECT_TRUE(checkDiscFiles("/hdd/elsewhere.vob", &why)) << "an image: " << why;
	EXPECT_TRUE(checkDiscFiles("/hdd/no-such-disc", &why)) << "libdvdread tells of that";
	EXPECT_FALSE(checkDiscFiles("/dev/zero", &why));
	EXPECT_EQ(why, "zero is a device, not a disc image");
	struct stat st;
	if (stat("/dev/loop0", &st) == 0 && S_ISBLK(st.st_mode))
	{
		EXPECT_TRUE(checkDiscFiles("/dev/loop0", &why)) << "a drive: " << why;
	}
	close(sock);
}

// The file of the film is swapped for a FIFO after the player looked at
// the disc (while its menu shows): choosing the film, the library waits
// for good in a read that burns nothing. The watch over the library's
// calls gives the disc up all the same (after the bound the test sets
// shorter, yet long enough for a slow build's honest calls), tells the
// viewer and ends the player.
TEST_F(HostileFiles, ACallThatWaitsForGoodIsGivenUp)
{
	outputOf("cp -r " + kMenuDisc + " /hdd/menu");
	setenv("VOBPLAY_CALL_SECONDS", "5", 1);
	startPlayer("/hdd/menu", log);
	const uint32_t kMenuGreen = 0x204020;
	auto menuShown = [&] {
		uint32_t p = picture()[40 * 720 + 40];
		for (int shift = 0; shift <= 16; shift += 8)
			if (abs((int)((p >> shift) & 0xff) - (int)((kMenuGreen >> shift) & 0xff)) > 24)
				return false;
		return true;
	};
	ASSERT_TRUE(waitFor(menuShown)) << readFile(log);
	put(Kind::Fifo, "/hdd/menu/VIDEO_TS/VTS_02_1.VOB");
	ASSERT_TRUE(rc.sendKey("OK"));
	EXPECT_TRUE(logHas("it has not answered for 5 seconds")) << readFile(log);
	EXPECT_TRUE(waitFor([&] { return hasMessage(picture()); })) << readFile(log);
	ASSERT_TRUE(rc.sendKey("EXIT"));
	EXPECT_EQ(ended(), 1) << readFile(log);
}

// The player's own files on their own: past their bound, and a line past
// its bound, are skipped with a log line; the file aside that a save makes
// is made anew, not written through whatever link stood in its place.
TEST_F(OwnFiles, BoundsAndTheFileAside)
{
	const std::string conf = "/tmp/own_files_test.conf";
	const std::string padding(ownFileBytes, '#');
	const struct { std::string text; const char *language; const char *what; } table[] = {
		{"language=de\n", "de", "a short file"},
		{std::string(ownLineBytes + 1, 'x') + "\nlanguage=fr\n", "fr", "a long line skipped, the next read"},
		{"language=fr\n" + padding + "\nlanguage=de\n", "fr", "past the bound: skipped"},
	};
	const char *host = getenv("LANGUAGE");
	const std::string hostLanguage = host ? host : "";
	unsetenv("LANGUAGE");
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.what);
		writeFile(conf, row.text);
		EXPECT_EQ(PlayerSettings::load(conf).language, row.language);
	}
	if (host)
		setenv("LANGUAGE", hostLanguage.c_str(), 1);
	std::vector<std::string> lines;
	bool told = false;
	writeFile(conf, "language=fr\n" + padding);
	ASSERT_TRUE(readOwnFile(conf, &lines, &told));
	EXPECT_EQ(lines, std::vector<std::string>{"language=fr"}) << "the line the bound cut through goes too";
	unlink(conf.c_str());

	// A link in place of the file aside, to a file a save must not touch;
	// a link in place of the file itself is replaced, its file untouched.
	const std::string store = "/tmp/own_files_test.resume", victim = "/tmp/own_files_test.victim";
	for (const std::string &linked : {store + ".new", store})
	{
		SCOPED_TRACE(linked);
		unlink(store.c_str());
		unlink((store + ".new").c_str());
		writeFile(victim, "vobplay-resume 1\n");
		ASSERT_EQ(symlink(victim.c_str(), linked.c_str()), 0);
		ResumePoint p;
		p.disc = std::string(32, 'a');
		p.title = 1;
		p.chapter = 1;
		ASSERT_TRUE(ResumePoints(store).remember(p));
		EXPECT_EQ(readFile(victim), "vobplay-resume 1\n") << "the linked file is untouched";
		EXPECT_EQ(readFile(store), "vobplay-resume 1\n" + p.disc + " 1 1 0.00 -1 -1\n");
		struct stat st;
		ASSERT_EQ(lstat(store.c_str(), &st), 0);
		EXPECT_TRUE(S_ISREG(st.st_mode));
	}
	unlink(store.c_str());
	unlink(victim.c_str());
}
