// Shell escaping: every name survives a trip through /bin/sh as one word.

#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "space_replace.h"

namespace
{
// What `shell -c "printf %s ESCAPED..."` prints, byte for byte: each word
// followed by "|", so a word that split or vanished shows.
std::string printedByShell(const char *shell, const std::string &escaped)
{
	// The pipe carries the child shell's standard output back to the test.
	int out[2];
	if (pipe(out) != 0)
		return "<pipe failed>";
	const std::string command = "printf %s\\| " + escaped;
	pid_t pid = fork();
	if (pid == 0)
	{
		// Both pipe ends are closed after dup2 so that only the shell holds the write end; the
		// parent's read then ends when the shell exits.
		dup2(out[1], 1);
		close(out[0]);
		close(out[1]);
		execl(shell, shell, "-c", command.c_str(), (char *)0);
		// This is reached only if execl fails, and the parent then reads nothing.
		_exit(127);
	}
	// Without closing its own write end, the parent's read would never see end-of-file.
	close(out[1]);
	std::string printed;
	char buffer[4096];
	ssize_t n;
	while ((n = read(out[0], buffer, sizeof buffer)) > 0)
		printed.append(buffer, n);
	close(out[0]);
	int status = 0;
	// The child is reaped, but its exit status is not checked: the printed bytes alone are
	// compared.
	waitpid(pid, &status, 0);
	return printed;
}

std::string quiet(const std::string &path)
{
	// space_replace echoes its input to standard output, and the capture keeps that out of the
	// test's own output.
	testing::internal::CaptureStdout();
	std::string escaped = space_replace(path);
	testing::internal::GetCapturedStdout();
	return escaped;
}

// The shells the box may run command lines with: /bin/sh, and bash too.
std::vector<const char *> shells()
{
	std::vector<const char *> found{"/bin/sh"};
	if (access("/bin/bash", X_OK) == 0)
		found.push_back("/bin/bash");
	return found;
}

TEST(SpaceReplace, KnownForms)
{
	const struct { const char *in, *out; } table[] = {
		{"/hdd/dvd/My Movie (II)", "/hdd/dvd/My\\ Movie\\ \\(II\\)"},
		{"/hdd/dvd/a:b", "/hdd/dvd/a\\:b"},
		{"a:b (c)", "a\\:b\\ \\(c\\)"},
		{"", ""},
		{"/hdd/dvd/Plain_Title-2.0,v1+x=y@100%^", "/hdd/dvd/Plain_Title-2.0,v1+x=y@100%^"},
		{"it's", "it\\'s"},
		{"a;b&c|d", "a\\;b\\&c\\|d"},
		{"$HOME`x`\\", "\\$HOME\\`x\\`\\\\"},
		{"line\nbreak", "line'\n'break"},
	};
	for (const auto &row : table)
		EXPECT_EQ(quiet(row.in), row.out) << row.in;
}

TEST(SpaceReplace, WritesThePathAndANewlineToStandardOutput)
{
	for (const std::string path : {"", "/hdd/dvd/a b"})
	{
		testing::internal::CaptureStdout();
		space_replace(path);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), path + "\n");
	}
}

TEST(SpaceReplace, EveryByteSurvivesTheShell)
{
	for (const char *shell : shells())
		for (int byte = 1; byte < 256; ++byte)
		{
			const std::string alone(1, (char)byte);
			const std::string inside = "a" + alone + "b" + alone;
			EXPECT_EQ(printedByShell(shell, quiet(alone) + " " + quiet(inside)), alone + "|" + inside + "|")
				<< shell << " byte " << byte;
		}
}

TEST(SpaceReplace, NamesOfManySpecialCharactersSurviveTheShell)
{
	// The set covers whitespace, quotes, expansion, glob, redirection and separator characters,
	// plus the harmless ones.
	const std::string specials = " \t\n'\"`$\\;&|<>*?[]{}()#~!:=%^,.-/";
	std::mt19937 random(20240611);
	for (const char *shell : shells())
		for (int round = 0; round < 150; ++round)
		{
			std::string name;
			const int length = 1 + random() % 40;
			for (int i = 0; i < length; ++i)
				name += round % 3 == 0 ? (char)(1 + random() % 255) : specials[random() % specials.size()];
			EXPECT_EQ(printedByShell(shell, quiet(name)), name + "|") << shell << " round " << round;
		}
}

TEST(SpaceReplace, TheCallersStringIsLeftAlone)
{
	eString path = "/a b:(c)";  // not const: escaping it in place would show
	testing::internal::CaptureStdout();
	const eString escaped = space_replace(path);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(path, "/a b:(c)");
	EXPECT_EQ(escaped, "/a\\ b\\:\\(c\\)");
}
}
