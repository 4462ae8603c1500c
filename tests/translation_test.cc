// The German catalogue and the texts formatted before they are looked up:
// a box of copy, burn, the tool check and the job window each reads in
// German, while the window title, the button captions and the job's end
// line stay as they are.

#include <stdlib.h>
#include <unistd.h>

#include <functional>

#include <econsole.h>
#include <hostapp.h>

#include "harness.h"

namespace
{

class TranslationTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		HostApp::getInstance()->setCatalogue(BUILD_DIR "/locale", "de");
	}
	void TearDown() override
	{
		eConsoleAppContainer::shell = "/bin/sh";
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
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		eConsoleAppContainer::shell = "/bin/sh";
		makeIsoImage(kDrive, "FILM");
		makeIsoImage("/hdd/dvd/FILM.ISO", "FILM");
		c.prepare();
		const int from = (int)journal().size();
		std::vector<std::string> keys = c.keys;
		keys.insert(keys.end(), {"wait \"" + c.shows + "\" 10", "OK",
		                         "wait \"Movie List of\" 10", "EXIT"});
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
