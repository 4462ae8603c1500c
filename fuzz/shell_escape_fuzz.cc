// Any bytes, escaped by space_replace, reach a program through /bin/sh as
// exactly one word holding exactly those bytes. One shell per input.

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "space_replace.h"

namespace
{
// A descriptor above the standard three: libFuzzer may have closed
// stdout and stderr, and a pipe end there would be lost in the child's
// dup2.
int high(int fd)
{
	int moved = fcntl(fd, F_DUPFD, 3);
	close(fd);
	if (moved < 0)
		abort();
	return moved;
}

// What `/bin/sh -c "printf %s\| WORDS"` prints: every word followed by "|".
std::string printed(const std::string &words)
{
	int out[2];
	if (pipe(out) != 0)
		abort();
	out[0] = high(out[0]);
	out[1] = high(out[1]);
	const std::string command = "printf %s\\| " + words;
	pid_t pid = fork();
	if (pid == 0)
	{
		dup2(out[1], 1);
		close(out[0]);
		close(out[1]);
		// Only the shell's built-ins: a word that escaped its quoting
		// finds no program to run.
		const char *env[] = {"PATH=/nonexistent", 0};
		execle("/bin/sh", "sh", "-c", command.c_str(), (char *)0, env);
		_exit(127);
	}
	close(out[1]);
	std::string text;
	char buffer[4096];
	ssize_t n;
	// libFuzzer's timeout alarm interrupts reads and waits.
	while ((n = read(out[0], buffer, sizeof buffer)) != 0)
	{
		if (n > 0)
			text.append(buffer, n);
		else if (errno != EINTR)
			abort();
	}
	close(out[0]);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0)
		if (errno != EINTR)
			abort();
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
	{
		// libFuzzer may have closed stderr: the evidence goes beside the input.
		if (FILE *log = fopen("shell-failure.txt", "w"))
		{
			fprintf(log, "shell status %d for: %s\n", status, command.c_str());
			fclose(log);
		}
		abort();
	}
	return text;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// A command line is a C string: a name can hold every byte but NUL.
	std::string name((const char *)data, strnlen((const char *)data, size));
	if (name.empty())
		return 0;  // an empty name stays empty and is no word at all
	const eString escaped = space_replace(name);
	if (printed(escaped) != name + "|")
		abort();
	return 0;
}
