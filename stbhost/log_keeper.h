#ifndef STBHOST_LOG_KEEPER_H
#define STBHOST_LOG_KEEPER_H

#include <stddef.h>
#include <sys/types.h>

#include <string>

// The host's log file (--log FILE, or the box's stbhost.log) lies outside
// the box, where the host cannot reach it by name once inside; yet a host
// runs for months, and what the plug-ins and the player print goes into
// it. So the file is written by a small process that stays outside the
// box, started before the host enters it: the host's log goes to it over
// a socket, and the keeper appends it to the file and, past the limit,
// rotates the file the journal's way (rotateWhenFull: the older part kept
// once as NAME.1, a fresh file begun). It ends once every writer has gone.
constexpr size_t kLogFileLimit = 4u << 20;

// Opens `name` for appending (created 0644) and starts its keeper; the
// descriptor the log is written to (close-on-exec), or -1 with errno set
// and nothing started. At the host's exit the rest of the log is seen
// into the file before the process ends, so whoever waits for the host
// finds its last lines there. Call while the process has one thread.
int openKeptLog(const std::string &name);

// The same without the wait at exit, with the limit given, and the
// keeper's process told (the tests wait for it).
int startLogKeeper(const std::string &name, size_t limit, pid_t *keeper);

#endif
