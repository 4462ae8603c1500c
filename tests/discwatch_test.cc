// discwatch: start-up registration, the file filter, playback through the
// wrapper script with the device hand-over, shut-down, and the end-of-disc
// window.

#include <dlfcn.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <devices.h>
#include <einit.h>
#include <elabel.h>
#include <eservice.h>
#include <eservicefile.h>
#include <ewindow.h>
#include <hostapp.h>

#include "eendwindow.h"
#include "harness.h"

namespace
{
// The service type the plug-in registers. The journal shows it as 0xfff, and the fatal message
// gives it in decimal as 4095.
const int kType = 0xfff;

void *plugin()
{
	// The function-local static opens the library once per process, with RTLD_NOW so that
	// unresolved symbols fail at load time. Every later call returns the same handle, or null if
	// the load failed.
	static void *handle = dlopen(DISCWATCH_PLUGIN, RTLD_NOW);
	return handle;
}

class DiscWatchTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		ASSERT_NE(plugin(), nullptr) << dlerror();
		eInit::setRunlevel(47);
		installStandin("vobplay.sh", "/var/dvd/vobplay.sh");
	}

	void TearDown() override
	{
		// Dropping to 46 before the base tear-down shuts the plug-in down while the box still
		// exists.
		eInit::setRunlevel(46);
		BoxTest::TearDown();
	}

	// Returns null while nothing is registered for kType.
	static eServiceHandler *handler() { return eServiceInterface::getInstance()->getServiceHandler(kType); }

	static eServiceReference refTo(const std::string &path)
	{
		// Only the type and the path are set; the flags, data and description keep their defaults.
		eServiceReference ref;
		ref.type = kType;
		ref.path = path;
		return ref;
	}


	// Returns the lock, unlock and player journal lines in order, starting at index from: the
	// device hand-over around one play.
	std::vector<std::string> handOver(int from = 0)
	{
		return linesStarting(journal(), {"lock ", "unlock ", "player "}, from);
	}
};

TEST_F(DiscWatchTest, UnregistersBelowRunlevel47AndRegistersAgainAtIt)
{
	ASSERT_NE(handler(), nullptr);
	eInit::setRunlevel(46);
	EXPECT_EQ(handler(), nullptr);
	// The plug-in's shut-down line; the unregister must come after it.
	int closed = journalIndex("debug - (47) eDiscWatchPlugin");
	EXPECT_GT(journalIndex("service unregister 0xfff", closed), closed);

	eInit::setRunlevel(47);
	ASSERT_NE(handler(), nullptr);
	int started = journalIndex("debug + (47) eDiscWatchPlugin", closed);
	int registered = journalIndex("service register 0xfff", started);
	EXPECT_GT(registered, started);
	EXPECT_GT(journalIndex("debug eDiscWatch registered", registered), registered);

	// The new handler answers the file handler's offers.
	eServiceFileHandler::Listing listing;
	// Offering a path to the file handler shows that the re-registered handler answers: it adds
	// one reference.
	eServiceFileHandler::getInstance()->fileFound(&listing, "/hdd/film.iso");
	EXPECT_EQ(listing.refs.size(), 1u);
}

// Registration refused: eFatal names the id, the handler carries on, and
// at shut-down it leaves the id to its holder.
TEST_F(DiscWatchTest, RefusedRegistrationIsFatalButTheHandlerStillListsFiles)
{
	eInit::setRunlevel(46);
	// The squatter takes kType before the plug-in starts, so the plug-in's own registration is
	// refused.
	eServiceHandler squatter(kType);
	ASSERT_EQ(eServiceInterface::getInstance()->registerHandler(kType, &squatter), 0);
	int from = (int)journal().size();
	eInit::setRunlevel(47);
	EXPECT_GE(journalIndex("fatal couldn't register eDiscWatch 4095", from), 0);
	EXPECT_GE(journalIndex("debug eDiscWatch registered", from), 0);
	EXPECT_EQ(handler(), &squatter);

	eServiceFileHandler::Listing listing;
	eServiceFileHandler::getInstance()->fileFound(&listing, "/hdd/film.iso");
	EXPECT_EQ(listing.refs.size(), 1u);
	// Its destructor leaves the id to the handler that holds it.
	from = (int)journal().size();
	eInit::setRunlevel(46);
	EXPECT_EQ(handler(), &squatter);
	EXPECT_EQ(journalIndex("service unregister", from), -1);
	// The test removes the squatter itself, since the squatter is a local about to be destroyed.
	EXPECT_EQ(eServiceInterface::getInstance()->unregisterHandler(kType), 0);
}

struct FileCase
{
	const char *name;
	const char *description;  // null: not listed
};

// Lets gtest name each parameter by its file name in test names and failure output.
void PrintTo(const FileCase &c, std::ostream *os) { *os << c.name; }

class DiscWatchFileTest : public DiscWatchTest, public ::testing::WithParamInterface<FileCase>
{
};

TEST_P(DiscWatchFileTest, FilterListsImagesAndIfoFiles)
{
	const FileCase &c = GetParam();
	eServiceFileHandler::Listing listing;
	eServiceFileHandler::getInstance()->fileFound(&listing, c.name);

	std::vector<std::string> logged = linesStarting(journal(), {"debug add file", "debug Add file"});
	std::vector<std::string> expected = {std::string("debug add file: ") + c.name + " ??"};
	if (c.description)
		expected.push_back(std::string("debug Add file: ") + c.name);
	EXPECT_EQ(logged, expected);

	if (!c.description)
	{
		EXPECT_TRUE(listing.refs.empty());
		return;
	}
	// An accepted name gives one reference with kType, zero flags and data, the path as offered,
	// and the expected description.
	ASSERT_EQ(listing.refs.size(), 1u);
	const eServiceReference &ref = listing.refs[0];
	EXPECT_EQ(ref.type, kType);
	EXPECT_EQ(ref.flags, 0);
	for (int word : ref.data)
		EXPECT_EQ(word, 0);
	EXPECT_EQ(ref.path, c.name);
	EXPECT_EQ(ref.descr, c.description);
}

// Accepted are .iso in any letter case, even without a folder, and VIDEO_TS.IFO in any case as
// "Play dvd". Refused are epg.dat names, other IFO files, other extensions, .iso not at the end, a
// bare "iso", and a cut-off IFO name.
INSTANTIATE_TEST_SUITE_P(Names, DiscWatchFileTest, ::testing::Values(
	FileCase{"/hdd/movie/film.iso", "film.iso"},
	FileCase{"/hdd/movie/Film.Iso", "Film.Iso"},
	FileCase{"/hdd/movie/VIDEO_TS/VIDEO_TS.IFO", "Play dvd"},
	FileCase{"/hdd/movie/video_ts/video_ts.ifo", "Play dvd"},
	FileCase{"film.iso", "film.iso"},
	FileCase{"/hdd/epg.dat", nullptr},
	FileCase{"/hdd/myepg.dat", nullptr},
	FileCase{"/hdd/EPG.DAT", nullptr},
	FileCase{"/hdd/movie/VIDEO_TS/VTS_01_0.IFO", nullptr},
	FileCase{"/hdd/film.img", nullptr},
	FileCase{"/hdd/film.iso.part", nullptr},
	FileCase{"iso", nullptr},
	FileCase{"/hdd/a/VIDEO_TS.IF", nullptr}));

TEST_F(DiscWatchTest, FolderListingOffersEveryFile)
{
	writeFile("/hdd/movie/film.iso", "");
	writeFile("/hdd/movie/notes.txt", "");
	makeDvdFolder("/hdd/movie/Concert");
	// Of film.iso, notes.txt and the Concert folder, only the image is listed. Inside VIDEO_TS
	// only VIDEO_TS.IFO is listed, under its full path.
	std::vector<eServiceReference> refs = eServiceFileHandler::getInstance()->listFolder("/hdd/movie");
	ASSERT_EQ(refs.size(), 1u);
	EXPECT_EQ(refs[0].descr, "film.iso");
	refs = eServiceFileHandler::getInstance()->listFolder("/hdd/movie/Concert/VIDEO_TS");
	ASSERT_EQ(refs.size(), 1u);
	EXPECT_EQ(refs[0].descr, "Play dvd");
	EXPECT_EQ(refs[0].path, "/hdd/movie/Concert/VIDEO_TS/VIDEO_TS.IFO");
}

struct PlayCase
{
	// The file offered to play.
	const char *file;
	// For VIDEO_TS.IFO this is its folder with a trailing slash; for any other file it is the file
	// itself.
	const char *argument;  // what the wrapper receives
};

void PrintTo(const PlayCase &c, std::ostream *os) { *os << c.file; }

class DiscWatchPlayTest : public DiscWatchTest, public ::testing::WithParamInterface<PlayCase>
{
};

TEST_P(DiscWatchPlayTest, WrapperGetsOneArgumentBetweenTheHandOver)
{
	const PlayCase &c = GetParam();
	// Made without a shell: the names would run commands in one.
	std::filesystem::create_directories(std::filesystem::path(c.file).parent_path());
	std::ofstream(c.file).flush();
	EXPECT_EQ(eServiceInterface::getInstance()->play(refTo(c.file)), 0);
	// The remote, screen and LCD are locked in that order, the wrapper runs, and then they are
	// unlocked in reverse order.
	EXPECT_EQ(handOver(), (std::vector<std::string>{
		"lock rc", "lock fb", "lock lcd",
		std::string("player vobplay.sh ") + c.argument,
		"unlock lcd", "unlock fb", "unlock rc",
	}));
	// The log names the file as offered, not the folder played.
	EXPECT_GE(journalIndex(std::string("debug Play dvd ") + c.file), 0);
	// The remote input is unlocked again once play returns.
	EXPECT_FALSE(eRCInput::getInstance()->islocked());
	// The command text in some of the names would create this file if a shell ran it.
	EXPECT_FALSE(exists("/tmp/x"));
}

// Names with blanks, quotes, $(), backticks, $HOME, backslashes and an apostrophe must reach the
// wrapper unchanged as one argument.
INSTANTIATE_TEST_SUITE_P(Paths, DiscWatchPlayTest, ::testing::Values(
	PlayCase{"/hdd/movie/film.iso", "/hdd/movie/film.iso"},
	PlayCase{"/hdd/movie/VIDEO_TS/VIDEO_TS.IFO", "/hdd/movie/VIDEO_TS/"},
	PlayCase{"/hdd/movie/video_ts/video_ts.ifo", "/hdd/movie/video_ts/"},
	PlayCase{"/hdd/my movie/a film.iso", "/hdd/my movie/a film.iso"},
	PlayCase{"/hdd/a\"; touch /tmp/x; \".iso", "/hdd/a\"; touch /tmp/x; \".iso"},
	PlayCase{"/hdd/$(touch /tmp/x) `touch /tmp/x` $HOME \\ back\\.iso",
	         "/hdd/$(touch /tmp/x) `touch /tmp/x` $HOME \\ back\\.iso"},
	PlayCase{"/hdd/it's.iso", "/hdd/it's.iso"}));

TEST_F(DiscWatchTest, BoxWithoutLcdHandsOverOnlyRemoteAndScreen)
{
	// With no LCD, neither an lcd lock nor an lcd unlock appears.
	eSystemInfo::getInstance()->setHasLCD(0);
	writeFile("/hdd/film.iso", "");
	EXPECT_EQ(eServiceInterface::getInstance()->play(refTo("/hdd/film.iso")), 0);
	EXPECT_EQ(handOver(), (std::vector<std::string>{
		"lock rc", "lock fb", "player vobplay.sh /hdd/film.iso", "unlock fb", "unlock rc",
	}));
}

TEST_F(DiscWatchTest, NothingToPlayLocksNothing)
{
	struct Case { const char *path; const char *logged; };
	// An empty path returns -1 and logs nothing. A missing file returns -1 with its log line.
	// Neither case locks any device.
	for (const Case &c : {Case{"", nullptr}, Case{"/hdd/gone.iso", "debug file /hdd/gone.iso not exist.. don't play"}})
	{
		SCOPED_TRACE(c.path);
		int from = (int)journal().size();
		EXPECT_EQ(handler()->play(refTo(c.path)), -1);
		EXPECT_TRUE(handOver(from).empty());
		if (c.logged)
		{
			EXPECT_GE(journalIndex(c.logged, from), 0);
		}
		else
		{
			EXPECT_EQ((int)journal().size(), from);
		}
	}
}

// With SIGCHLD ignored the shell's child is reaped by the kernel and
// system() returns -1, the one failure of it a test can bring about.
TEST_F(DiscWatchTest, FailedSystemIsLoggedAndTheDevicesComeBack)
{
	writeFile("/hdd/film.iso", "");
	struct sigaction ignore = {}, old = {};
	ignore.sa_handler = SIG_IGN;
	// SIGCHLD is ignored only around the one call; the old action is restored right after it.
	sigaction(SIGCHLD, &ignore, &old);
	int result = handler()->play(refTo("/hdd/film.iso"));
	sigaction(SIGCHLD, &old, 0);
	// play still returns 0 when system() fails.
	EXPECT_EQ(result, 0);
	EXPECT_GE(journalIndex("debug '/var/dvd/vobplay.sh \"/hdd/film.iso\"' failed. "), 0);
	std::vector<std::string> locks = linesStarting(journal(), {"lock ", "unlock "});
	// Even after the failure, every device is unlocked, in reverse order.
	EXPECT_EQ(locks, (std::vector<std::string>{"lock rc", "lock fb", "lock lcd", "unlock lcd", "unlock fb", "unlock rc"}));
}

TEST_F(DiscWatchTest, StopAndReferenceCountsGoToTheFileHandler)
{
	EXPECT_EQ(handler()->stop(), 0);
	EXPECT_GE(journalIndex("debug Stop file"), 0);

	eServiceReference ref = refTo("/hdd/film.iso");
	// addRef and removeRef return the new count, which the file handler holds, as refCount
	// confirms.
	EXPECT_EQ(handler()->addRef(ref), 1);
	EXPECT_EQ(handler()->addRef(ref), 2);
	EXPECT_EQ(eServiceFileHandler::getInstance()->refCount(ref), 2);
	EXPECT_EQ(handler()->removeRef(ref), 1);
	EXPECT_EQ(handler()->removeRef(ref), 0);
	EXPECT_EQ(eServiceFileHandler::getInstance()->refCount(ref), 0);
}

TEST_F(DiscWatchTest, EndWindowIsBuiltButNotShown)
{
	// The class is the library's own; its constructor is found by name.
	using Constructor = void (*)(void *);
	auto construct = reinterpret_cast<Constructor>(dlsym(plugin(), "_ZN10eEndWindowC1Ev"));
	ASSERT_NE(construct, nullptr) << dlerror();
	// Raw storage of the size the test's header gives; the constructor found by dlsym builds the
	// window in it.
	void *memory = ::operator new(sizeof(eEndWindow));
	construct(memory);
	// The unique_ptr owns the window through its eWindow base and deletes it at the end of the
	// test.
	std::unique_ptr<eWindow> window(static_cast<eEndWindow *>(memory));

	EXPECT_FALSE(window->isShown());
	EXPECT_EQ(window->getText(), "End of dvd");
	// The client area starts at 200,200 and is 200 by 100; its only child is a label at 10,10
	// sized 180 by 80.
	EXPECT_EQ(window->getAbsoluteClientPosition(), ePoint(200, 200));
	EXPECT_EQ(window->getClientSize(), eSize(200, 100));
	ASSERT_EQ(window->getChildren().size(), 1u);
	auto *label = dynamic_cast<eLabel *>(window->getChildren()[0]);
	ASSERT_NE(label, nullptr);
	EXPECT_EQ(label->getText(), "Press ok");
	EXPECT_EQ(label->getPosition(), ePoint(10, 10));
	EXPECT_EQ(label->getSize(), eSize(180, 80));

	// Once shown, the screen text holds the title and the label; the window is hidden again before
	// it is destroyed.
	window->show();
	std::string screen = HostApp::getInstance()->screenText();
	EXPECT_NE(screen.find("End of dvd"), std::string::npos) << screen;
	EXPECT_NE(screen.find("Press ok"), std::string::npos) << screen;
	window->hide();
}
}
