// A job script that cannot be written: /var/tmp missing, read-only or
// full. The viewer is told, nothing runs (not even an older script left at
// the path), no title is touched, and once /var/tmp is back the same job
// works.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "unwritable_var_tmp.h"

namespace
{
const char *kTools = "/hdd/dvd_tools/bin";

struct Job
{
	const char *name;
	const char *script;
	std::vector<std::string> start;  // the keys that start the job from the main window
};

// Rows: the drive, FILM.ISO, MOVIE.
const Job kCopy = {"copy", "/var/tmp/.copy_dvd.sh", {"GREEN"}};
const Job kBurn = {"burn", "/var/tmp/.burn_iso.sh", {"DOWN", "YELLOW"}};
const Job kDelete = {"delete", "/var/tmp/.delete_movie.sh", {"DOWN", "RED"}};

// /var/tmp gone for the life of the object.
class MissingVarTmp
{
public:
	MissingVarTmp() { ok_ = rmdir("/var/tmp") == 0; }
	~MissingVarTmp()
	{
		mkdir("/var/tmp", 0777);
		chmod("/var/tmp", 01777);
	}
	bool ok() const { return ok_; }

private:
	bool ok_ = false;
};

class JobScriptFaultTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		makeIsoImage(kDrive, "FILM");
		makeIsoImage("/hdd/dvd/FILM.ISO", "FILM");
		makeDvdFolder("/hdd/dvd/MOVIE");
		for (const char *tool : {"growisofs", "mkisofs"})
			installStandin(tool, std::string(kTools) + "/" + tool);
	}

	RunResult run(const Job &job, const std::vector<std::string> &then)
	{
		std::vector<std::string> keys = job.start;
		keys.insert(keys.end(), then.begin(), then.end());
		keys.insert(keys.end(), {"wait \"Movie List of\" 20", "EXIT"});
		return runMovora(keys);
	}

	void expectTitlesIntact()
	{
		EXPECT_EQ(readFile("/hdd/dvd/FILM.ISO").size(), readFile(kDrive).size());
		EXPECT_TRUE(exists("/hdd/dvd/MOVIE/VIDEO_TS/VIDEO_TS.IFO"));
	}
};

TEST_F(JobScriptFaultTest, EveryJobTellsTheViewerAndRunsNothing)
{
	enum Fault { Missing, ReadOnly, Full };
	struct Case { const Job &job; Fault fault; const char *reason; };
	// Copy and delete with a read-only or full /var/tmp: copy_test, delete_test.
	const std::vector<Case> cases = {
		{kCopy, Missing, "No such file or directory"},
		{kBurn, Missing, "No such file or directory"},
		{kDelete, Missing, "No such file or directory"},
		{kBurn, ReadOnly, "Read-only file system"},
		{kBurn, Full, "No space left on device"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.job.name) + " " + c.reason);
		writeFile(kJournalPath, "");
		{
			std::unique_ptr<MissingVarTmp> missing;
			std::unique_ptr<UnwritableVarTmp> unwritable;
			if (c.fault == Missing)
			{
				missing.reset(new MissingVarTmp);
				ASSERT_TRUE(missing->ok());
			}
			else
			{
				unwritable.reset(new UnwritableVarTmp(c.fault == ReadOnly ? UnwritableVarTmp::ReadOnly
				                                                          : UnwritableVarTmp::Full,
				                                      c.job.script, "#!/bin/sh\ntouch /hdd/stale_ran\n"));
				ASSERT_TRUE(unwritable->ok());
			}
			RunResult r = run(c.job, {"wait \"Could not write the job script\" 10", "OK"});
			EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
			EXPECT_GE(journalIndex(std::string("messagebox \"Movora 0.51\" \"Could not write the job script ") +
			                       c.job.script + ": " + c.reason + "\" flags=0x81"), 0);
			EXPECT_EQ(journalIndex("child start"), -1);
		}
		EXPECT_FALSE(exists("/hdd/stale_ran"));
		expectTitlesIntact();
		EXPECT_FALSE(exists("/hdd/dvd/FILM"));  // copy made no folder

		// With /var/tmp back the same job runs to its end.
		RunResult again = run(c.job, {"wait \"Application finished!\" 20", "EXIT"});
		EXPECT_FALSE(again.scriptFailed) << ::testing::PrintToString(again.errors);
		if (&c.job == &kDelete)
			makeIsoImage("/hdd/dvd/FILM.ISO", "FILM");
		if (&c.job == &kCopy)
		{
			// A disc mounted in user space shows its plain ISO 9660 names in lower case.
			EXPECT_TRUE(exists("/hdd/dvd/FILM/VIDEO_TS/VIDEO_TS.IFO") || exists("/hdd/dvd/FILM/video_ts/video_ts.ifo"));
			system("rm -rf /hdd/dvd/FILM");
		}
		// Copy and burn remove their script after the job (an older one
		// under a read-only /var/tmp included); delete keeps its own.
		EXPECT_EQ(exists(c.job.script), &c.job == &kDelete);
		expectTitlesIntact();
	}
}

// A chmod that fails, as on a host whose system() reports -1 for every
// command: each job still runs, from a script that is executable.
TEST_F(JobScriptFaultTest, AFailingChmodStopsNoJob)
{
	const std::string savedPath = getenv("PATH");
	writeFile("/tmp/failbin/chmod", "#!/bin/sh\nexit 1\n", 0755);
	setenv("PATH", ("/tmp/failbin:" + savedPath).c_str(), 1);
	for (const Job *job : {&kCopy, &kBurn, &kDelete})
	{
		SCOPED_TRACE(job->name);
		writeFile(kJournalPath, "");
		RunResult r = run(*job, {"wait \"Application finished!\" 20", "EXIT"});
		EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
		EXPECT_EQ(journalIndex("messagebox"), -1);
		EXPECT_GE(journalIndex(std::string("child start")), 0);
	}
	setenv("PATH", savedPath.c_str(), 1);
	// Delete keeps its script: executable for everyone, as the box expects.
	struct stat st;
	ASSERT_EQ(stat(kDelete.script, &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0777u);
}
}
