// Deleting the selected title.

#include <functional>

#include "harness.h"
#include "movora_view.h"
#include "settings.h"
#include "space_replace.h"
#include "unwritable_var_tmp.h"

namespace
{

// The job script the delete writes and leaves in place; tests read it back after a run, or check
// that it is absent when no job started.
const char *kScript = "/var/tmp/.delete_movie.sh";
// Presses RED on the first row, waits up to 10 seconds for the finished message, then sends EXIT
// twice. No drive is made in these cases, so the first row must be the case's title; the test also
// expects zzkeep to survive.
const std::vector<std::string> kDeleteFirstRow = {"RED", "wait \"Application finished!\" 10", "EXIT", "EXIT"};

class DeleteTest : public BoxTest
{
};

TEST_F(DeleteTest, RemovesExactlyTheSelectedTitle)
{
	// Each case has a trace name, the path to create, a function that creates it, and the name the
	// list shows for it. That name is used later to check that the rebuilt list no longer adds the
	// title.
	struct Case { const char *name; std::string path; std::function<void(const std::string &)> make; std::string shown; };
	auto image = [](const std::string &path) { makeIsoImage(path, "FILM"); };
	// A folder title gets a VOB file, so the job's rm -rf has to remove a tree that is not empty.
	auto folder = [](const std::string &path) {
		makeDvdFolder(path);
		writeFile(path + "/VIDEO_TS/VTS_01_1.VOB", "vob");
	};
	// The names with blanks, parentheses, colon, semicolon and dollar must reach the shell as one
	// word through the escaped path.
	const std::vector<Case> cases = {
		{"ISO image", "/hdd/dvd/FILM.ISO", image, "FILM.ISO"},
		{"DVD folder", "/hdd/dvd/MYMOVIE", folder, "MYMOVIE"},
		{"blanks and parentheses", "/hdd/dvd/My Movie (II)", folder, "My Movie (II)"},
		{"colon, semicolon, dollar", "/hdd/dvd/a:b; $c.iso", image, "a:b; $c.iso"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Removes the previous case's titles and its script, since the script stays after each
		// run.
		system("rm -rf /hdd/dvd/* /var/tmp/.delete_movie.sh");
		c.make(c.path);
		// A second title that must still exist afterwards, showing that only the selected path is
		// removed.
		makeDvdFolder("/hdd/dvd/zzkeep");
		// Journal searches start here, so lines from earlier cases cannot match.
		const int from = (int)journal().size();

		RunResult run = runMovora(kDeleteFirstRow);
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);

		EXPECT_FALSE(exists(c.path));
		EXPECT_TRUE(exists("/hdd/dvd/zzkeep/VIDEO_TS"));
		// The escaped form is what cur_sel holds and what the script must contain word for word.
		const std::string escaped = space_replace(c.path);
		EXPECT_EQ(cur_sel, escaped);
		// The trailing blank stops a longer path that begins with the same text from matching.
		EXPECT_GE(journalIndex("debug [movora] selected for delete : " + escaped + " ", from), from);
		// The script stays until the next delete.
		EXPECT_EQ(readFile(kScript), "#!/bin/sh\necho deleting " + escaped + "\nrm -rf " + escaped + "\nexit 0\n");
		EXPECT_EQ(shellcheckFindings(readFile(kScript)), "");
		// echo printed the plain path; the rebuilt list no longer has the row.
		EXPECT_NE(run.screenWith("deleting " + c.path), "");
		// Searches from the child's end only see the list rebuilt after the job.
		int end = journalIndex("child end ", from);
		ASSERT_GE(end, 0);
		EXPECT_GT(journalIndex("debug [Calcina] added DVD: zzkeep", end), end);
		// The deleted title is added neither as an ISO nor as a DVD.
		EXPECT_EQ(journalIndex("added ISO: " + c.shown, end), -1);
		EXPECT_EQ(journalIndex("added DVD: " + c.shown, end), -1);
	}
}

TEST_F(DeleteTest, TheDriveRowIsNeverDeleted)
{
	// With a drive image present, the drive is the first row, so RED lands on it.
	makeIsoImage(kDrive, "DISC");
	makeDvdFolder("/hdd/dvd/MYMOVIE");
	RunResult run = runMovora({"RED", "wait \"The drive cannot be deleted.\" 10", "OK", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_GE(journalIndex("messagebox \"Movora 0.51\" \"The drive cannot be deleted.\" flags=0x1"), 0);
	EXPECT_TRUE(exists(kDrive));
	EXPECT_TRUE(exists("/hdd/dvd/MYMOVIE"));
	// Refusing the drive happens before any script is written or any child is started.
	EXPECT_FALSE(exists(kScript));
	EXPECT_EQ(journalIndex("child start"), -1);
}

TEST_F(DeleteTest, AVanishedTitleOrNoRowDoesNothing)
{
	makeDvdFolder("/hdd/dvd/GONE");
	// An empty key script; the lambda drives the view directly, and its return value is the run's
	// result.
	runScript({}, [this] {
		movora_View view;
		view.show();
		// Any hide or show logged after this point would mean a job was started.
		const int shown = (int)journal().size();
		// The title is removed after the list was built, so the selected row names a path that is
		// gone.
		system("rm -rf /hdd/dvd/GONE");
		view.delete_movie();
		EXPECT_TRUE(view.isVisible());

		// Now the list is empty: neither delete nor burn has a target.
		view.create_movielist();
		view.delete_movie();
		view.burn();
		EXPECT_TRUE(view.isVisible());
		// Never hidden and shown again, as a started job would be.
		EXPECT_EQ(journalIndex("hide ", shown), -1);
		EXPECT_EQ(journalIndex("show ", shown), -1);
		view.hide();
		return 0;
	});
	// Neither a vanished title nor an empty list shows any message.
	EXPECT_EQ(journalIndex("messagebox"), -1);
	EXPECT_EQ(journalIndex("child start"), -1);
	EXPECT_FALSE(exists(kScript));
}

TEST_F(DeleteTest, AScriptThatCannotBeWrittenNeverRunsTheOldOne)
{
	makeIsoImage("/hdd/dvd/FILM.ISO", "FILM");
	// If this stale script ran, it would create /hdd/stale_ran and remove /hdd/dvd.
	const std::string old = "#!/bin/sh\ntouch /hdd/stale_ran\nrm -rf /hdd/dvd\n";
	for (UnwritableVarTmp::Kind kind : {UnwritableVarTmp::ReadOnly, UnwritableVarTmp::Full})
	{
		SCOPED_TRACE(kind);
		// The guard puts the stale script at kScript and makes writing fail in the given way.
		UnwritableVarTmp guard(kind, kScript, old);
		ASSERT_TRUE(guard.ok());
		RunResult run = runMovora({"RED", "wait \"Could not write the job script\" 10", "OK", "EXIT"});
		EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
		// Only the start of the message up to the path is matched; the reason after it is not.
		EXPECT_GE(journalIndex("messagebox \"Movora 0.51\" \"Could not write the job script /var/tmp/.delete_movie.sh: "), 0);
		EXPECT_EQ(journalIndex("child start"), -1);
		EXPECT_TRUE(exists("/hdd/dvd/FILM.ISO"));
		EXPECT_FALSE(exists("/hdd/stale_ran"));
		// Only the Full case checks that the file is gone.
		if (kind == UnwritableVarTmp::Full)
		{
			EXPECT_FALSE(exists(kScript));  // the stale script is gone as well
		}
	}
}

} // namespace
