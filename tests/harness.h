#ifndef TESTS_HARNESS_H
#define TESTS_HARNESS_H

// What every test stands on. The test binary's main() has already moved
// the process into a private box (see box.h), so /hdd, /var, /tmp and
// /dev/cdroms here are the box's own. BoxTest gives each test a clean box
// and a reset host, and drives the real plug-ins through the real host.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The box's fixed places as the tests use them.
constexpr const char *kStorePath = "/var/etc/stbhost.conf";
constexpr const char *kJournalPath = "/tmp/stbhost.journal";
constexpr const char *kDrive = "/dev/cdroms/cdrom0";

#include "state_label.h"

// The lines that start with one of the prefixes, in order, from index
// `from` up to (not including) `to`; -1 is the end.
std::vector<std::string> linesStarting(const std::vector<std::string> &lines,
                                       const std::vector<std::string> &prefixes, int from = 0, int to = -1);

// Whether something is mounted on the plug-in's mount point /var/mnt/dvd.
bool mountedOnDvd();

// Runs `body` while the key script `lines` feeds the keys; `onStep` (if
// any) sees each step and the screen after it. Returns the script's errors:
// a bad line, a wait that timed out, or "the run ended before the script
// did". Empty when the script ran cleanly to its end.
std::vector<std::string> runKeyScript(
	const std::vector<std::string> &lines, const std::function<void()> &body,
	const std::function<void(const std::string &step, const std::string &screen)> &onStep = {});

struct RunResult
{
	int result = -1;                   // what plugin_exec returned
	std::vector<std::string> steps;    // each script step, as written
	std::vector<std::string> screens;  // the screen text after each step
	bool scriptFailed = false;         // a wait timed out, or windows were left open
	std::vector<std::string> errors;
	// The last screen whose text holds `text`, or "" when none did.
	std::string screenWith(const std::string &text) const;
};

// The test binary run as a player inside a host's box (movora_tests
// --escape-probe CANARY REPORT): it tries every way out of the box it
// knows and writes what it could do into REPORT (tests/jail_test.cc).
int runEscapeProbe(int argc, char **argv);

class BoxTest : public ::testing::Test
{
protected:
	// Empties /hdd, /var/tmp, /var/mnt, /var/dvd, /tmp and /dev/cdroms (and
	// unmounts /var/mnt/dvd), empties the store file and the journal, and
	// resets the host: no windows, devices unlocked, hardware type 3 with an
	// LCD, volume 10, decoder block filled with a known pattern.
	void SetUp() override;
	void TearDown() override;

	// Runs movora's plugin_exec with the key script lines (see keyscript.h);
	// the script should end by leaving the main window with EXIT.
	RunResult runMovora(const std::vector<std::string> &keys);
	// Runs any window modally under a key script (for host tests).
	RunResult runScript(const std::vector<std::string> &keys, const std::function<int()> &body);

	// The journal file's lines, everything since SetUp.
	std::vector<std::string> journal();
	// Index of the first journal line that contains `text` at or after
	// `from`, or -1.
	int journalIndex(const std::string &text, int from = 0);
	// The store file's contents.
	std::string storeText();
	// Sets a store key before a run (written to the store file and loaded).
	void storeText(const char *key, const std::string &value);
	void storeInt(const char *key, int value);

	// Files.
	static void writeFile(const std::string &path, const std::string &data, int mode = 0644);
	static std::string readFile(const std::string &path);
	static void makeDirs(const std::string &path);
	static bool exists(const std::string &path);
	// Whether every process of the group `pgid` (groupEnded) or the process
	// `pid` (processEnded) has ended, waiting up to five seconds for the
	// kernel to carry out the kills. A zombie counts as ended: where the host
	// cannot be a subreaper (an older kernel, or user-mode emulation), the
	// job's orphans are reaped by init, not by the host.
	static bool groupEnded(pid_t pgid);
	static bool processEnded(pid_t pid);

	// What the shell command writes on standard output; its exit code (or
	// -1 when it did not exit) into `status`.
	static std::string outputOf(const std::string &command, int *status = 0);

	// Makes the demo box in `dir` from this build's programs, as `make run`
	// does; "" when it is made, else what the making printed.
	static std::string makeDemoBox(const std::string &dir);

	// What shellcheck finds in the job script `script` (its text, read as
	// /bin/sh), "" when nothing: the plug-ins' scripts stay clean.
	static std::string shellcheckFindings(const std::string &script);

	// A stand-in program from tests/standins copied to `path`.
	static void installStandin(const char *name, const std::string &path);
	// Makes `path` an ISO 9660 image with the volume label and a VIDEO_TS
	// folder (genisoimage); `label` may be anything the tool accepts.
	static void makeIsoImage(const std::string &path, const std::string &label);
	// Makes `folder` a DVD folder (VIDEO_TS with a small IFO file).
	static void makeDvdFolder(const std::string &folder);
};

#endif
