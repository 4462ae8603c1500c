// Where the host program's log goes in each mode: with the web page, into
// the box's stbhost.log (or --log FILE), and the operator's terminal is
// told where; with a key script, to stderr.

#include <string>

#include <gtest/gtest.h>

#include "harness.h"

namespace
{
class HostLogTest : public BoxTest
{
};

#ifdef STBHOST_WEB
TEST_F(HostLogTest, TheWebPageLogsIntoTheBoxOrTheNamedFile)
{
	struct Case
	{
		std::string options, logFile;
	};
	const Case cases[] = {
		{"--box /tmp/logbox", "/tmp/logbox/stbhost.log"},
		{"--box /tmp/logbox --log /tmp/named.log", "/tmp/named.log"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.options);
		system("rm -rf /tmp/logbox /tmp/named.log");
		// Runs until its log says it serves, then Ctrl-C ends it.
		std::string command = std::string(STBHOST_PROGRAM) + " --web 127.0.0.1:0 " + c.options +
		                      " </dev/null >/tmp/web.out 2>/tmp/web.err & host=$!; "
		                      "for i in $(seq 200); do grep -q 'serving on' " + c.logFile +
		                      " 2>/dev/null && break; sleep 0.05; done; kill -INT $host; wait $host";
		outputOf(command);
		std::string log = readFile(c.logFile), err = readFile("/tmp/web.err");
		EXPECT_NE(log.find("[stbhost] [web] serving on 127.0.0.1:"), std::string::npos) << log;
		EXPECT_EQ(err, "stbhost: the log is in " + c.logFile + "\n");
		EXPECT_EQ(readFile("/tmp/web.out").rfind("http://127.0.0.1:", 0), 0u);
	}
}
#endif

TEST_F(HostLogTest, AKeyScriptLogsToStandardError)
{
	writeFile("/tmp/keys", "wait \"Plugins\"\nEXIT\n");
	int status = -1;
	std::string err = outputOf(std::string(STBHOST_PROGRAM) + " --box /tmp/logbox --keys /tmp/keys "
	                           "--screens /dev/null 2>&1 >/dev/null", &status);
	EXPECT_EQ(status, 0);
	EXPECT_NE(err.find("[stbhost] loaded start-up library"), std::string::npos) << err;
	EXPECT_FALSE(exists("/tmp/logbox/stbhost.log"));
}
}
