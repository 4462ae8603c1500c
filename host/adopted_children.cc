#include "adopted_children.h"

#include <sys/wait.h>

#include <set>

#include "journal.h"

namespace
{
std::set<pid_t> &owned()
{
	static std::set<pid_t> pids;
	return pids;
}
}

void ownChild(pid_t pid)
{
	owned().insert(pid);
}

void disownChild(pid_t pid)
{
	owned().erase(pid);
}

int reapAdoptedChildren()
{
	int reaped = 0;
	for (;;)
	{
		// A look without reaping first: an owned child keeps its status
		// for the owner's own waitpid.
		siginfo_t info;
		info.si_pid = 0;
		if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 || info.si_pid == 0 ||
		    owned().count(info.si_pid))
			return reaped;
		int status;
		if (waitpid(info.si_pid, &status, WNOHANG) != info.si_pid)
			return reaped;
		Journal::addf("adopted child reaped %d", (int)info.si_pid);
		++reaped;
	}
}
