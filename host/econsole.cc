#include "econsole.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "adopted_children.h"
#include "edebug.h"
#include "journal.h"

eString eConsoleAppContainer::shell = "/bin/sh";

namespace
{
// A pipe whose ends are above the standard descriptors, so that the child's
// dup2 onto 0, 1 and 2 never overwrites another end.
bool makePipe(int fds[2])
{
	if (pipe2(fds, O_CLOEXEC) < 0)
		return false;
	for (int i = 0; i < 2; ++i)
	{
		if (fds[i] > 2)
			continue;
		int high = fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
		close(fds[i]);
		fds[i] = high;
	}
	if (fds[0] < 0 || fds[1] < 0)
	{
		if (fds[0] >= 0)
			close(fds[0]);
		if (fds[1] >= 0)
			close(fds[1]);
		return false;
	}
	return true;
}

void closeFd(int &fd)
{
	if (fd >= 0)
		close(fd);
	fd = -1;
}

void sleepMs(int ms)
{
	struct timespec ts = {0, ms * 1000000L};
	while (nanosleep(&ts, &ts) < 0 && errno == EINTR)
		;
}

// Reaps every ended member of the group: as a subreaper the host inherits
// the grandchildren that the child left behind.
void reapGroup(pid_t pgid)
{
	int status;
	while (waitpid(-pgid, &status, WNOHANG) > 0)
		;
}
}

eConsoleAppContainer::eConsoleAppContainer(const eString &command)
{
	// A subreaper inherits the job's orphans and can wait for them. Where the
	// kernel (or an emulator) refuses, the group is still killed as a whole
	// and init reaps the orphans.
	static bool subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
	(void)subreaper;

	int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
	auto fail = [&](const char *what) {
		eDebug("[eConsoleAppContainer] cannot start '%s': %s: %s", command.c_str(), what, strerror(errno));
		for (int *p : {in, out, err, status})
		{
			closeFd(p[0]);
			closeFd(p[1]);
		}
	};
	if (!makePipe(in) || !makePipe(out) || !makePipe(err) || !makePipe(status))
	{
		fail("pipe");
		return;
	}
	// Everything the child needs is made before fork: after it, the child
	// only calls what is safe between fork and exec.
	eString sh = shell;
	const char *argv[] = {"sh", "-c", command.c_str(), 0};
	pid_t pid = fork();
	if (pid < 0)
	{
		fail("fork");
		return;
	}
	if (pid == 0)
	{
		setpgid(0, 0);
		signal(SIGPIPE, SIG_DFL);
		sigset_t none;
		sigemptyset(&none);
		sigprocmask(SIG_SETMASK, &none, 0);
		if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0)
			_exit(127);
		execv(sh.c_str(), (char *const *)argv);
		int e = errno;
		ssize_t n = ::write(status[1], &e, sizeof e);
		(void)n;
		_exit(127);
	}
	setpgid(pid, pid);
	ownChild(pid);
	closeFd(in[0]);
	closeFd(out[1]);
	closeFd(err[1]);
	closeFd(status[1]);
	// The status pipe closes on a successful exec; an errno means it failed.
	int e = 0;
	ssize_t n;
	do
		n = read(status[0], &e, sizeof e);
	while (n < 0 && errno == EINTR);
	closeFd(status[0]);
	if (n > 0)
	{
		int st;
		waitpid(pid, &st, 0);
		disownChild(pid);
		errno = e;
		fail(("exec " + sh).c_str());
		return;
	}
	pid_ = pid;
	fd_[0] = in[1];
	fd_[1] = out[0];
	fd_[2] = err[0];
	for (int fd : fd_)
		fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
	Journal::addf("child start %d %s", (int)pid, command.c_str());

	eMainloop *loop = eMainloop::getInstance();
	out_ = new eSocketNotifier(loop, fd_[1], eSocketNotifier::Read);
	out_->activated.connect(sigc::hide(sigc::bind(sigc::mem_fun(*this, &eConsoleAppContainer::readAvail), 1)));
	err_ = new eSocketNotifier(loop, fd_[2], eSocketNotifier::Read);
	err_->activated.connect(sigc::hide(sigc::bind(sigc::mem_fun(*this, &eConsoleAppContainer::readAvail), 2)));
}

eConsoleAppContainer::~eConsoleAppContainer()
{
	kill();
	closeAll();
	// Only here are the notifiers and the timer deleted: elsewhere we may be
	// inside one of their signals.
	for (eSocketNotifier **sn : {&out_, &err_})
	{
		if (!*sn)
			continue;
		(*sn)->activated.clear();
		delete *sn;
		*sn = 0;
	}
	if (poll_)
	{
		poll_->timeout.clear();
		delete poll_;
		poll_ = 0;
	}
}

void eConsoleAppContainer::readAvail(int which)
{
	if (eof_[which] || fd_[which] < 0)
		return;
	static char buf[65536];
	ssize_t n = read(fd_[which], buf, sizeof buf);
	if (n < 0 && (errno == EAGAIN || errno == EINTR))
		return;
	if (n > 0)
	{
		dataAvail(eString(buf, n));
		return;
	}
	closed(which);
}

void eConsoleAppContainer::closed(int which)
{
	eof_[which] = true;
	eSocketNotifier *sn = which == 1 ? out_ : err_;
	if (sn)
		sn->stop();
	if (eof_[1] && eof_[2])
		tryReap();
}

void eConsoleAppContainer::tryReap()
{
	if (pid_ <= 0)
		return;
	int status;
	pid_t r = waitpid(pid_, &status, WNOHANG);
	if (r == 0)
	{
		// The pipes are closed but the child lives on: look again soon.
		if (!poll_)
		{
			poll_ = new eTimer(eMainloop::getInstance());
			poll_->timeout.connect(sigc::mem_fun(*this, &eConsoleAppContainer::tryReap));
		}
		poll_->start(20, true);
		return;
	}
	if (r < 0)
		status = 0;
	Journal::addf("child end %d status=%d", (int)pid_, status);
	disownChild(pid_);
	reapGroup(pid_);
	pid_ = -1;
	closeAll();
	appClosed(status);
}

void eConsoleAppContainer::kill()
{
	if (pid_ <= 0)
		return;
	pid_t pid = pid_;
	pid_ = -1;
	::kill(-pid, SIGTERM);
	bool reaped = false;
	int status;
	for (int i = 0; i < 20 && !reaped; ++i)
	{
		if (waitpid(pid, &status, WNOHANG) == pid)
			reaped = true;
		else
			sleepMs(10);
	}
	// Whatever of the group is left (a grandchild that ignores SIGTERM) goes,
	// and is waited for where the host is their subreaper.
	::kill(-pid, SIGKILL);
	if (!reaped)
	{
		::kill(pid, SIGKILL);
		while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
			;
	}
	disownChild(pid);
	while (waitpid(-pid, &status, 0) > 0 || errno == EINTR)
		;
	Journal::addf("child killed %d", (int)pid);
	closeAll();
}

void eConsoleAppContainer::write(const char *data, int len)
{
	if (fd_[0] < 0 || len <= 0)
		return;
	ssize_t n;
	do
		n = ::write(fd_[0], data, len);
	while (n < 0 && errno == EINTR);
}

void eConsoleAppContainer::closeAll()
{
	for (eSocketNotifier *sn : {out_, err_})
		if (sn)
			sn->stop();
	if (poll_)
		poll_->stop();
	for (int &fd : fd_)
		closeFd(fd);
}
