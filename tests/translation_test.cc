// The German catalogue and the texts formatted before they are looked up:
// a box of copy, burn, the tool check and the job window each reads in
// German, while the window title, the button captions and the job's end
// line stay as they are.

#include <stdlib.h>
#include <unistd.h>

#include <sys/mount.h>

#include <functional>
#include <memory>

#include <econsole.h>
#include <hostapp.h>

#include "harness.h"
#include "unwritable_var_tmp.h"

namespace
{

class TranslationTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		HostApp::getInstance()->setCatalogue(BUILD_DIR "/locale", "de");
		savedPath_ = getenv("PATH");
	}

	// A `mount` first on PATH that waits before it hands over to the box's
	// own, so the copy's progress shows.
	void slowMount()
	{
		makeDirs("/tmp/slowbin");
		writeFile("/tmp/slowbin/mount", "#!/bin/sh\nsleep 6\nPATH=${PATH#/tmp/slowbin:}\nexec mount \"$@\"\n", 0755);
		setenv("PATH", ("/tmp/slowbin:" + savedPath_).c_str(), 1);
	}

	// The title folder on a tmpfs too small for any disc.
	void smallDisk()
	{
		makeDirs("/hdd/dvd");
		smallDisk_ = mount("tmpfs", "/hdd/dvd", "tmpfs", 0, "size=64k") == 0;
		ASSERT_TRUE(smallDisk_);
	}
	// /var/tmp read-only, so no job script can be written.
	void readOnlyVarTmp()
	{
		unwritable_.reset(new UnwritableVarTmp(UnwritableVarTmp::ReadOnly, "/var/tmp/.copy_dvd.sh", "#!/bin/sh\n"));
		ASSERT_TRUE(unwritable_->ok());
	}
	void undoMounts()
	{
		unwritable_.reset();
		if (smallDisk_)
			umount2("/hdd/dvd", MNT_DETACH);
		smallDisk_ = false;
	}

	std::string savedPath_;
	bool smallDisk_ = false;
	std::unique_ptr<UnwritableVarTmp> unwritable_;
	void TearDown() override
	{
		eConsoleAppContainer::shell = "/bin/sh";
		setenv("PATH", savedPath_.c_str(), 1);
		undoMounts();
		unsetenv("LANGUAGE");
		textdomain("messages");
		BoxTest::TearDown();
	}
};

TEST_F(TranslationTest, FormattedBoxesReadInGerman)
{
#ifndef HAVE_CATALOGUE
	GTEST_SKIP() << "built without msgfmt";
#else
	struct Case
	{
		const char *name;
		std::function<void()> prepare;
		std::vector<std::string> keys;
		std::string shows;  // the start of the box's text
		std::string box;    // the journal's line, up to the text's first line end
		// The keys after the box's OK that lead back to the main window.
		std::vector<std::string> back = {"wait \"Movie List of\" 10", "EXIT"};
	};
	// Into the media tools menu, and back from it to the main window.
	const std::vector<std::string> toMenu = {"BLUE", "wait \"Gerät Ihres DVD-Brenners:\" 10", "GREEN",
	                                         "wait \"CD/DVD auswerfen\" 10"};
	const std::vector<std::string> fromMenu = {"wait \"CD/DVD auswerfen\" 10", "EXIT",
	                                           "wait \"Gerät Ihres DVD-Brenners:\" 10", "EXIT",
	                                           "wait \"Movie List of\" 10", "EXIT"};
	auto menuRow = [&](int downs) {
		std::vector<std::string> keys = toMenu;
		keys.insert(keys.end(), downs, "DOWN");
		keys.push_back("OK");
		return keys;
	};
	auto installTools = [] {
		for (const char *tool : {"mkisofs", "growisofs"})
			installStandin(tool, std::string("/hdd/dvd_tools/bin/") + tool);
	};
	const std::vector<Case> cases = {
		{"copy without a drive", [] { unlink(kDrive); }, {"GREEN"}, "Kein DVD/CD-Laufwerk",
		 "messagebox \"Kein DVD/CD-Laufwerk gefunden...\" "
		 "\"Kein DVD/CD-Laufwerk unter /dev/cdroms/cdrom0 gefunden!\" flags=0x1"},
		{"burn from the drive", [] {}, {"YELLOW"}, "Von /dev/cdroms/cdrom0",
		 "messagebox \"Fehler beim Brennen der DVD...\" "
		 "\"Von /dev/cdroms/cdrom0 kann nicht direkt auf DVD gebrannt werden!"},
		{"the tool check", [] {}, {"DOWN", "YELLOW"}, "fehlt in",
		 "messagebox \"Programm fehlt...\" \"Benötigtes Programm mkisofs fehlt in /hdd/dvd_tools/bin!\" flags=0x1"},
		{"the job window", [] { eConsoleAppContainer::shell = "/nonexistent/sh"; }, {"GREEN"},
		 "lässt sich nicht starten",
		 "messagebox \"Movora 0.51\" \"/var/tmp/.copy_dvd.sh lässt sich nicht starten.\" flags=0x81"},
		{"the tool check of erase", [] {}, menuRow(2), "fehlt in",
		 "messagebox \"Programm fehlt...\" \"Benötigtes Programm dvd+rw-format fehlt in /hdd/dvd_tools/bin!\" flags=0x1",
		 fromMenu},
		{"the tool check of eject", [] {}, menuRow(4), "fehlt in",
		 "messagebox \"Programm fehlt...\" \"Benötigtes Programm eject fehlt in /hdd/dvd_tools/bin!\" flags=0x1",
		 fromMenu},
		{"the job window of burn",
		 [&] {
			 installTools();
			 eConsoleAppContainer::shell = "/nonexistent/sh";
		 },
		 {"DOWN", "YELLOW"}, "lässt sich nicht starten",
		 "messagebox \"Movora 0.51\" \"/var/tmp/.burn_iso.sh lässt sich nicht starten.\" flags=0x81"},
		{"the job window of delete", [] { eConsoleAppContainer::shell = "/nonexistent/sh"; }, {"DOWN", "RED"},
		 "lässt sich nicht starten",
		 "messagebox \"Movora 0.51\" \"/var/tmp/.delete_movie.sh lässt sich nicht starten.\" flags=0x81"},
		// The progress line, then the notice made from looked-up formats.
		{"a drive without a readable disc",
		 [this] {
			 writeFile(kDrive, "");
			 slowMount();
		 },
		 {"GREEN", "wait \"0 Bytes kopiert\" 15", "wait \"Application finished!\" 30", "EXIT"}, "keine lesbare Disc",
		 "messagebox \"DVD kopieren\" \"Im Laufwerk /dev/cdroms/cdrom0 liegt keine lesbare Disc, daher wurde nichts "
		 "nach /hdd/dvd/New_Folder kopiert.\" flags=0x81"},
		{"a copy cut short",
		 [] {
			 writeFile("/hdd/dvd/HALF/video_ts/video_ts.ifo", std::string(1000, 'i'));
			 writeFile("/hdd/dvd/.HALF.copying", "disc=4000\n");
		 },
		 {}, "brach ab",
		 "messagebox \"DVD kopieren\" \"Die Kopie in /hdd/dvd/HALF brach ab, als der Receiver anhielt: Sie enthält "
		 "1000 Bytes von den 3.9 KB der Disc (25%)."},
		{"no room for the disc", [this] { smallDisk(); }, {"GREEN"}, "Nicht genug Platz",
		 "messagebox \"DVD kopieren\" \"Nicht genug Platz in /hdd/dvd für die Disc!"},
		{"a job script that cannot be written", [this] { readOnlyVarTmp(); }, {"GREEN"}, "ließ sich nicht schreiben",
		 "messagebox \"Movora 0.51\" \"Das Auftragsskript /var/tmp/.copy_dvd.sh ließ sich nicht schreiben: "},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		eConsoleAppContainer::shell = "/bin/sh";
		setenv("PATH", savedPath_.c_str(), 1);
		undoMounts();
		system("rm -rf /hdd/dvd/* /hdd/dvd/.[!.]* /hdd/dvd_tools");
		makeIsoImage(kDrive, "FILM");
		makeIsoImage("/hdd/dvd/FILM.ISO", "FILM");
		c.prepare();
		const int from = (int)journal().size();
		std::vector<std::string> keys = c.keys;
		keys.insert(keys.end(), {"wait \"" + c.shows + "\" 10", "OK"});
		keys.insert(keys.end(), c.back.begin(), c.back.end());
		RunResult run = runMovora(keys);
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
		EXPECT_GE(journalIndex(c.box, from), from);

		const std::string main = run.screenWith("Movie List of");
		for (const char *text : {"Movora 0.51", "Delete", "Copy DVD", "Burn DVD", "Config"})
			EXPECT_NE(main.find(text), std::string::npos) << text << "\n" << main;
		EXPECT_NE(main.find("Mit hoch/runter einen Film wählen, OK spielt ihn ab"), std::string::npos) << main;
	}
#endif
}

TEST_F(TranslationTest, TheJobsEndLineStaysAsItIs)
{
#ifndef HAVE_CATALOGUE
	GTEST_SKIP() << "built without msgfmt";
#else
	makeIsoImage(kDrive, "FILM");
	RunResult run = runMovora({"GREEN", "wait \"Application finished!\" 30", "EXIT", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	const std::string job = run.screenWith("Application finished!");
	EXPECT_NE(job.find("Application finished! Please press EXIT to close Window.."), std::string::npos) << job;
	EXPECT_NE(job.find("Movora 0.51"), std::string::npos) << job;
#endif
}

} // namespace
