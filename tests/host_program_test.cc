/*
 * Runs the built host program as a whole process and checks what it does. The HostProgram fixture
 * writes a key script into the box's /tmp, runs the program on it through the shell, and reads
 * back the steps and screens it wrote. The first two tests check the exit code and the screen
 * text. The refusal test runs each bad option set through outputOf instead, with standard error
 * merged in, so the message can be matched.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include "harness.h"

namespace
{
class HostProgram : public BoxTest
{
protected:
	// Runs the host program on the key script; returns its exit code and
	// puts what it wrote (steps and screens) into `output`.
	int run(const std::string &script, std::string &output)
	{
		writeFile("/tmp/keys", script);
		std::string command = std::string(STBHOST_PROGRAM) + " --keys /tmp/keys --screens /tmp/screens";
		int status = system(command.c_str());
		output = readFile("/tmp/screens");
		// system() gives a wait status, so a run ended by a signal maps to -1 and cannot pass for
		// exit code 0.
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}
};
}

TEST_F(HostProgram, ShowsThePluginMenuAndQuitsOnExit)
{
	std::string output;
	EXPECT_EQ(run("wait \"Plugins\"\nEXIT\n", output), 0) << output;
	EXPECT_NE(output.find("Plugins"), std::string::npos) << output;
	EXPECT_NE(output.find("Movora"), std::string::npos);
	EXPECT_NE(output.find("File browser"), std::string::npos);
}

TEST_F(HostProgram, EntersMovoraAndComesBackToItsMenu)
{
	std::string output;
	// OK enters Movora from the plugin menu. The first EXIT leaves its movie list and returns to
	// the menu, which the wait for "File browser" confirms. The second EXIT quits the host.
	EXPECT_EQ(run("wait \"Plugins\"\nOK\nwait \"Movie List of\"\nEXIT\nwait \"File browser\"\nEXIT\n", output), 0)
		<< output;
	EXPECT_NE(output.find("Movora 0.51"), std::string::npos) << output;
}

// Each is refused with a message naming what is wrong, before the box is
// entered or anything starts.
TEST_F(HostProgram, RefusesABadDriveOrDiscBeforeAnythingStarts)
{
	writeFile("/tmp/image.iso", "not a drive");
	struct Case
	{
		std::string options, message;
	};
	const Case cases[] = {
		{"--drive /tmp/image.iso", "/tmp/image.iso: Block device required"},
		{"--drive /tmp", "/tmp: Block device required"},
		{"--drive /tmp/missing", "no drive /tmp/missing"},
		{"--drive", "--drive needs a value"},
		{"--disc demo-disc", "--disc needs --box DIR"},
		{"--box /tmp/box --disc nothing", "no disc 'nothing'"},
		{"--drive /dev/loop0 --disc demo-disc", "--disc chooses a disc of the virtual writer"},
	};
	for (const Case &c : cases)
	{
		int status = 0;
		std::string out = outputOf(std::string(STBHOST_PROGRAM) + " --keys /dev/null --screens /tmp/screens " +
		                           c.options + " 2>&1 </dev/null", &status);
		EXPECT_NE(status, 0) << c.options;
		EXPECT_NE(out.find(c.message), std::string::npos) << c.options << "\n" << out;
		// BoxTest's SetUp empties /tmp, so any screen text here could only have come from a
		// refused run.
		EXPECT_EQ(readFile("/tmp/screens"), "") << c.options << ": nothing started";
	}
}
