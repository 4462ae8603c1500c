#ifndef HOST_EDEBUG_H
#define HOST_EDEBUG_H

// The host's log. One call is one line (a trailing newline is optional).
// Each plug-in carries an empty weak eDebug of its own; when the host
// library is loaded its definition takes that one's place.
void eDebug(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// A fatal error: logged loudly. Our host returns from it so that a plug-in
// that carries on after it keeps working.
void eFatal(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Host side: writes the buffered log lines to stderr. The GUI thread's
// lines are buffered so that a burst of lines (a folder scan) costs one
// write, and flushed after every loop round, before a device is handed to
// another program, on a fatal line and at exit; every other thread's line
// goes out at once. Any thread may log.
void eDebugFlush();

#endif
