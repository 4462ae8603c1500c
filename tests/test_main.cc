// The test binary's entry: every test runs inside a private box.

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "box.h"
#include "econfig.h"
#include "harness.h"
#include "hostapp.h"
#include "journal.h"

// The test binary run as a player that breaks the box's rules (movora_tests
// --rules-probe REPORT ACTION...; tests/jail_rules_test.cc).
int runRulesProbe(int argc, char **argv);

int main(int argc, char **argv)
{
	// A player inside a host's own box: it enters no box of its own.
	if (argc > 1 && strcmp(argv[1], "--escape-probe") == 0)
		return runEscapeProbe(argc, argv);
	if (argc > 1 && strcmp(argv[1], "--rules-probe") == 0)
		return runRulesProbe(argc, argv);
	// A child that closes its pipe early must not end the host.
	signal(SIGPIPE, SIG_IGN);
	::testing::InitGoogleTest(&argc, argv);
	if (::testing::GTEST_FLAG(list_tests))
		return RUN_ALL_TESTS();
	// The tests that start the host program from the PC itself, as the
	// machine's root would (tests/jail_rules_test.cc), run outside any box,
	// each in a folder of its own below the build folder.
	// A key script's wait without its own time: a bound only a hang
	// reaches, as a sanitizer's build on a busy machine is many times
	// slower than the box.
	setenv("STBHOST_SCRIPT_WAIT", "120", 0);
	const char *onThePc = getenv("MOVORA_TESTS_ON_THE_PC");
	if (onThePc && *onThePc)
		return RUN_ALL_TESTS();

	BoxOptions options;
	options.binds = {SOURCE_DIR, BUILD_DIR};
	options.boxBin = SOURCE_DIR "/boxbin";
	// The discs the player's tests author once per build folder
	// (fixtures/make_player_discs.sh) outlive the box that made them.
	const std::string discs = BUILD_DIR "/player_discs";
	mkdir(discs.c_str(), 0755);
	const char *writable = getenv(kBoxWritableEnv);
	setenv(kBoxWritableEnv, (writable && *writable ? std::string(writable) + ":" + discs : discs).c_str(), 1);
	std::string error;
	if (!enterBox(options, &error))
	{
		fprintf(stderr, "%s\n", error.c_str());
		return 1;
	}
	setenv(Journal::envName(), kJournalPath, 1);
	eConfig::getInstance()->load(kStorePath);
	HostApp::getInstance()->setCatalogue(BUILD_DIR "/locale");
	return RUN_ALL_TESTS();
}
