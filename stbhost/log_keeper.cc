#include "log_keeper.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "edebug.h"
#include "journal.h"

namespace
{
constexpr int kFileFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;

// The keeper's loop: appends what comes until every writer has gone. A
// write the disk refuses is lost; the host never waits for the disk.
[[noreturn]] void keep(int from, int file, const std::string &name, size_t limit)
{
	static char buffer[65536];
	for (;;)
	{
		ssize_t n = read(from, buffer, sizeof buffer);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			_exit(0);
		if (file < 0)
			file = open(name.c_str(), kFileFlags, 0644);
		for (ssize_t done = 0; file >= 0 && done < n;)
		{
			ssize_t w = write(file, buffer + done, (size_t)(n - done));
			if (w < 0 && errno == EINTR)
				continue;
			if (w <= 0)
				break;
			done += w;
		}
		if (file >= 0 && rotateWhenFull(name, file, limit))
		{
			close(file);
			file = open(name.c_str(), kFileFlags, 0644);
		}
	}
}

// The host's end of the socket, kept for its exit, and who the host is:
// the process that opened the log or, inside its PID namespace, the
// box's first process (a child of that one). A child of the host that
// leaves through exit() must not end the log for everyone.
int heldEnd = -1;
pid_t opener = -1;

void seeTheLogWritten()
{
	if (heldEnd < 0 || (getpid() != opener && getpid() != 1))
		return;
	eDebugFlush();
	fflush(stderr);
	// The end of the log for every holder of it (the waiter outside the
	// box holds it too): the keeper writes what it has and closes its
	// end, which is what is waited for here, for a while at most.
	shutdown(heldEnd, SHUT_WR);
	struct pollfd done = {heldEnd, POLLIN, 0};
	char c;
	while (poll(&done, 1, 5000) > 0 && read(heldEnd, &c, 1) > 0)
		;
	close(heldEnd);
	heldEnd = -1;
}
}

int startLogKeeper(const std::string &name, size_t limit, pid_t *keeper)
{
	int file = open(name.c_str(), kFileFlags, 0644);
	if (file < 0)
		return -1;
	int pair[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) < 0)
	{
		int saved = errno;
		close(file);
		errno = saved;
		return -1;
	}
	fflush(0);
	pid_t pid = fork();
	if (pid < 0)
	{
		int saved = errno;
		close(file);
		close(pair[0]);
		close(pair[1]);
		errno = saved;
		return -1;
	}
	if (pid == 0)
	{
		close(pair[0]);
		// Holds none of the caller's terminal or pipes: whoever reads them
		// to their end waits for the host, not for the keeper.
		int null = open("/dev/null", O_RDWR | O_CLOEXEC);
		for (int fd = 0; fd < 3; ++fd)
			if (null >= 0)
				dup2(null, fd);
		// Ctrl-C and a closed terminal end the box; the keeper ends when
		// the host has gone, its last lines written.
		signal(SIGINT, SIG_IGN);
		signal(SIGQUIT, SIG_IGN);
		signal(SIGHUP, SIG_IGN);
		signal(SIGPIPE, SIG_IGN);
		prctl(PR_SET_NAME, "stbhost-log");
		keep(pair[1], file, name, limit);
	}
	close(file);
	close(pair[1]);
	if (keeper)
		*keeper = pid;
	return pair[0];
}

int openKeptLog(const std::string &name)
{
	int fd = startLogKeeper(name, kLogFileLimit, nullptr);
	if (fd < 0)
		return -1;
	if (heldEnd < 0)
	{
		heldEnd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
		opener = getpid();
		static bool registered = atexit(seeTheLogWritten) == 0;
		(void)registered;
	}
	return fd;
}
