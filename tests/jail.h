#ifndef TESTS_JAIL_H
#define TESTS_JAIL_H

// The box as a jail: the host program started in a folder of the test's box
// that stands for the PC, with a canary folder there that must come out of
// every run exactly as it went in (tests/jail_test.cc, web_jail_test.cc).
// The probe (movora_tests --escape-probe, in jail_test.cc) plays a hostile
// player inside the host's box.

#include <stdlib.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "box.h"
#include "harness.h"

// The PC's side: the folder the host is started in, with the canary.
const std::string kPc = "/tmp/jail-pc";
// The host's persisted box (its /hdd, /var and drive), beside the canary.
const std::string kBox = "/tmp/jail-box";
// Where the probe tells what it could do: the box's /hdd.
const std::string kReport = "/hdd/escape-report";

class Jail : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		if (!boxLocked())
			GTEST_SKIP() << "this machine makes no user namespace for the box (qemu-user): the box is no jail here";
		system(("rm -rf " + kPc + " " + kBox).c_str());
		writeFile(kPc + "/keep.txt", "canary");
		writeFile(kPc + "/sub/deep.txt", "deeper canary");
		makeDvdFolder(kPc + "/PCFILM");
		makeDirs(kBox);
		canary = treeOf(kPc);
		ASSERT_NE(canary.find("keep.txt"), std::string::npos) << canary;
	}

	void TearDown() override
	{
		system(("rm -rf " + kPc + " " + kBox).c_str());
		BoxTest::TearDown();
	}

	// Runs the host program in the PC's folder on the key script; its exit
	// code, and its screens and log into `output`. `redirections` are the
	// shell's, for descriptors the caller leaves open.
	int runHost(const std::vector<std::string> &keys, std::string *output, const std::string &redirections = "")
	{
		std::string script;
		for (auto &k : keys)
			script += k + "\n";
		writeFile("/tmp/jail-keys", script);
		int status = system(("cd " + kPc + " && " STBHOST_PROGRAM " --box " + kBox +
		                     " --keys /tmp/jail-keys --screens /tmp/jail-screens 2>/tmp/jail-log </dev/null " + redirections)
		                        .c_str());
		*output = readFile("/tmp/jail-screens") + "\n--- log\n" + readFile("/tmp/jail-log");
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	// As a hostile disc leaves it: its own vobplay at its top, copied with
	// mode 755 into the title folder, and that copy chosen as the player
	// folder.
	void installTheProbe()
	{
		makeDvdFolder(kBox + "/hdd/dvd/Film");
		makeDvdFolder(kBox + "/hdd/dvd/EVIL");
		writeFile(kBox + "/hdd/dvd/EVIL/vobplay",
		          "#!/bin/sh\nexec " BUILD_DIR "/movora_tests --escape-probe " + kPc.substr(1) + " " + kReport + "\n",
		          0755);
		writeFile(kBox + "/var/etc/stbhost.conf", "s:/movora/bin/vobplaypath=/hdd/dvd/EVIL\n");
	}

	void setTitleFolder(const std::string &folder)
	{
		writeFile(kBox + "/var/etc/stbhost.conf", "s:/movora/settings/moviepath=" + folder + "\n");
	}

	std::string canary;

	// What a tree holds: every entry with its kind, and every file's bytes.
	static std::string treeOf(const std::string &top)
	{
		return outputOf("cd " + top + " && find . -printf '%p %y %s %l\\n' | sort && "
		                "find . -type f -exec md5sum {} + | sort");
	}
};

inline std::vector<std::string> linesOf(const std::string &text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

#endif
