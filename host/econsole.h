#ifndef HOST_ECONSOLE_H
#define HOST_ECONSOLE_H

#include <sys/types.h>

#include "ebase.h"
#include "estring.h"

// Runs `/bin/sh -c command` as a child in its own process group, with
// pipes for its stdin, stdout and stderr. Output chunks and the exit status
// arrive on the GUI thread through the event loop. When the child cannot be
// started, all three descriptors are -1 and nothing is signalled.
// Destroying the container while the child runs ends the child's whole
// process group and reaps it, so no orphan keeps writing and no zombie
// stays.
class eConsoleAppContainer : public SigC::Object
{
public:
	explicit eConsoleAppContainer(const eString &command);
	virtual ~eConsoleAppContainer();

	int getInFD() const { return fd_[0]; }
	int getOutFD() const { return fd_[1]; }
	int getErrFD() const { return fd_[2]; }
	bool running() const { return pid_ > 0; }
	pid_t getPID() const { return pid_; }
	void kill();             // ends the process group now
	void write(const char *data, int len);

	SigC::Signal1<void, eString> dataAvail;  // a chunk of stdout or stderr
	SigC::Signal1<void, int> appClosed;      // the exit status (wait status)

	// Host side: the shell that runs commands (tests point it elsewhere).
	static eString shell;

private:
	int fd_[3] = {-1, -1, -1};
	pid_t pid_ = -1;
	eSocketNotifier *out_ = 0, *err_ = 0;
	eTimer *poll_ = 0;          // waits for a child whose pipes are closed
	bool eof_[3] = {false, false, false};
	void readAvail(int which);
	void closed(int which);
	void tryReap();
	void closeAll();
};

#endif
