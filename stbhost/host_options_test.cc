#include "host_options.h"

#include <gtest/gtest.h>

namespace
{
bool parse(std::vector<std::string> args, HostOptions &options, std::string &error)
{
	args.insert(args.begin(), "stbhost");
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(&a[0]);
	return options.parse((int)argv.size(), argv.data(), &error);
}
}

TEST(HostOptions, WebAddressBindsWhereGivenAndToTheLoopbackByDefault)
{
	struct Case { const char *arg; bool ok; const char *host; int port; };
	const Case cases[] = {
		{"127.0.0.1:8080", true, "127.0.0.1", 8080},
		{"0.0.0.0:80", true, "0.0.0.0", 80},
		{"8080", true, "127.0.0.1", 8080},
		{":0", true, "127.0.0.1", 0},
		{"[::1]:9000", true, "::1", 9000},
		{"localhost:65535", true, "localhost", 65535},
		{"127.0.0.1:65536", false, "", -1},
		{"127.0.0.1:", false, "", -1},
		{"127.0.0.1:-1", false, "", -1},
		{"127.0.0.1:80x", false, "", -1},
		{"127.0.0.1", false, "", -1},
		{"", false, "", -1},
	};
	for (const Case &c : cases)
	{
		HostOptions options;
		std::string error;
		EXPECT_EQ(parse({"--web", c.arg}, options, error), c.ok) << c.arg;
		if (c.ok)
		{
			EXPECT_EQ(options.webHost, c.host) << c.arg;
			EXPECT_EQ(options.webPort, c.port) << c.arg;
		}
		else
		{
			EXPECT_NE(error.find("--web"), std::string::npos) << c.arg << ": " << error;
		}
	}
	HostOptions none;
	std::string error;
	ASSERT_TRUE(parse({}, none, error));
	EXPECT_EQ(none.webPort, -1) << "no web front-end unless asked for";
}

TEST(HostOptions, WebTokenMustBeSafeInAnAddressAndLongEnough)
{
	for (const char *token : {"abcdefghijklmnop", "A-b_c.d~9A-b_c.d~9"})
	{
		HostOptions options;
		std::string error;
		EXPECT_TRUE(parse({"--web-token", token}, options, error)) << token;
		EXPECT_EQ(options.webToken, token);
	}
	for (const char *token : {"", "abc", "abcdefghijklmno", "a b", "a&b", "a/b", "ä", "a\"b"})
	{
		HostOptions options;
		std::string error;
		EXPECT_FALSE(parse({"--web-token", token}, options, error)) << token;
		EXPECT_NE(error.find("--web-token"), std::string::npos) << error;
	}
}

TEST(HostOptions, SoundNamesTheAlsaDeviceOrNone)
{
	HostOptions defaults;
	std::string error;
	EXPECT_TRUE(parse({}, defaults, error));
	EXPECT_EQ(defaults.sound, "default");
	for (const char *pcm : {"none", "hw:1,0", "file:'/hdd/film.raw',raw"})
	{
		HostOptions options;
		EXPECT_TRUE(parse({"--sound", pcm}, options, error)) << pcm;
		EXPECT_EQ(options.sound, pcm);
	}
	HostOptions empty;
	EXPECT_FALSE(parse({"--sound", ""}, empty, error));
	EXPECT_NE(error.find("--sound"), std::string::npos) << error;
}
