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
	EXPECT_EQ(run("wait \"Plugins\"\nOK\nwait \"Movie List of\"\nEXIT\nwait \"File browser\"\nEXIT\n", output), 0)
		<< output;
	EXPECT_NE(output.find("Movora 0.51"), std::string::npos) << output;
}
