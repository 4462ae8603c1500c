/*
 * Tests of HostOptions: the forms of the --web address and their refusals, the token's characters
 * and length, --sound, the file type, permissions and line endings that --web-token-file accepts,
 * the order between an option's token and the environment's, and hideWebToken's overwriting of
 * argv. A helper turns a list of words into argv behind a program name, so each case reads like a
 * command line.
 */
#include "host_options.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace
{
bool parse(std::vector<std::string> args, HostOptions &options, std::string &error)
{
	// args is a copy that lives until parse returns, so the char pointers into its strings stay
	// valid while parse reads them.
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
			// Every refusal must name --web.
			EXPECT_NE(error.find("--web"), std::string::npos) << c.arg << ": " << error;
		}
	}
	HostOptions none;
	std::string error;
	ASSERT_TRUE(parse({}, none, error));
	// With no options the web front-end stays off, so webPort keeps -1.
	EXPECT_EQ(none.webPort, -1) << "no web front-end unless asked for";
}

TEST(HostOptions, WebTokenMustBeSafeInAnAddressAndLongEnough)
{
	// One token of exactly 16 characters, and one that uses every allowed punctuation mark.
	for (const char *token : {"abcdefghijklmnop", "A-b_c.d~9A-b_c.d~9"})
	{
		HostOptions options;
		std::string error;
		EXPECT_TRUE(parse({"--web-token", token}, options, error)) << token;
		EXPECT_EQ(options.webToken, token);
	}
	// Tokens that are empty, short (3 and 15 characters), or hold a character that would need
	// escaping in an address.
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
	// Only an explicit empty device name is refused.
	EXPECT_FALSE(parse({"--sound", ""}, empty, error));
	EXPECT_NE(error.find("--sound"), std::string::npos) << error;
}

// --web-token-file takes the first line of a regular file only its owner
// may read, and refuses any other with one line that says why; the
// environment's token is taken where no option gave one, under the same
// rules.
TEST(HostOptions, WebTokenFileIsTheOwnersAloneAndTheEnvironmentComesLast)
{
	const std::string dir = "/tmp/token-files";
	// A failing mkdir, for a folder that already exists, is ignored.
	mkdir(dir.c_str(), 0755);
	auto file = [&](const char *name, const char *text, mode_t mode) {
		std::string path = dir + "/" + name;
		FILE *f = fopen(path.c_str(), "w");
		fputs(text, f);
		fclose(f);
		// chmod after writing sets the exact mode, whatever the umask gave the new file.
		chmod(path.c_str(), mode);
		return path;
	};
	struct Case { std::string path; const char *token; const char *refusal; };
	// good keeps only its first line; crlf, readable by its owner alone, loses its '\r'; group or
	// world read is refused; "abc" is too short; the empty file yields an empty token, which the
	// character check refuses; the folder is no regular file; and the missing file fails at open
	// with the system's message.
	const Case cases[] = {
		{file("good", "abcdefghijklmnop\nignored\n", 0600), "abcdefghijklmnop", nullptr},
		{file("crlf", "abcdefghijklmnopq\r\n", 0400), "abcdefghijklmnopq", nullptr},
		{file("group", "abcdefghijklmnop\n", 0640), nullptr, "others may read it"},
		{file("world", "abcdefghijklmnop\n", 0604), nullptr, "others may read it"},
		{file("short", "abc\n", 0600), nullptr, "at least 16"},
		{file("empty", "", 0600), nullptr, "letters, digits"},
		{dir, nullptr, "not a regular file"},
		{dir + "/missing", nullptr, "No such file"},
	};
	for (const Case &c : cases)
	{
		HostOptions options;
		std::string error;
		bool ok = parse({"--web-token-file", c.path}, options, error);
		EXPECT_EQ(ok, c.token != nullptr) << c.path << ": " << error;
		if (c.token)
		{
			EXPECT_EQ(options.webToken, c.token);
		}
		else
		{
			// Every refusal must name the option and the file, say why, and fit on one line.
			EXPECT_NE(error.find("--web-token-file " + c.path), std::string::npos) << error;
			EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
			EXPECT_EQ(error.find('\n'), std::string::npos) << error;
		}
	}

	HostOptions given;
	std::string error;
	ASSERT_TRUE(parse({"--web-token", "from-the-command-line"}, given, error));
	// The option's token wins: the environment's is ignored without an error.
	EXPECT_TRUE(given.takeWebTokenFrom("from-the-environment-0", &error));
	EXPECT_EQ(given.webToken, "from-the-command-line");
	HostOptions fromEnvironment;
	EXPECT_TRUE(fromEnvironment.takeWebTokenFrom("from-the-environment-0", &error));
	EXPECT_EQ(fromEnvironment.webToken, "from-the-environment-0");
	HostOptions bad;
	// A short token from the environment is refused with the variable's name in the message.
	EXPECT_FALSE(bad.takeWebTokenFrom("short", &error));
	EXPECT_NE(error.find("STBHOST_WEB_TOKEN"), std::string::npos) << error;
	// Removes the test folder and everything in it.
	system(("rm -rf " + dir).c_str());
}

// The command line the system shows keeps every other word, and the
// token's place holds no byte of it.
TEST(HostOptions, HideWebTokenOverwritesOnlyTheTokenInArgv)
{
	std::vector<std::string> words = {"stbhost", "--web", "8080", "--web-token", "abcdefghijklmnop", "--box", "b"};
	// These pointers point into `words`, so hideWebToken writes into those strings themselves.
	std::vector<char *> argv;
	for (std::string &w : words)
		argv.push_back(&w[0]);
	HostOptions::hideWebToken((int)argv.size(), argv.data());
	// Sixteen 'x' for a sixteen-character token, so the length stays the same.
	EXPECT_STREQ(argv[4], "xxxxxxxxxxxxxxxx");
	// Every other word, including the --web-token option's own name, is left as it was.
	for (int i : {0, 1, 2, 3, 5, 6})
		EXPECT_EQ(argv[i], words[i]);
}
