#ifndef STBHOST_OUTPUT_CLEANER_H
#define STBHOST_OUTPUT_CLEANER_H

#include <string>
#include <thread>

// The host owns its standard output and error: while it runs they are
// pipes, and a thread of its own passes what arrives (the host's log, the
// plug-ins' lines, whatever the commands and the player they start print)
// through visibleText on to where they led before (the terminal, the log
// file, the caller's pipe). So no escape sequence from a file name, a disc
// or a program reaches the operator's terminal or the log raw; line breaks
// stay, every other control shows in caret form.
class OutputCleaner
{
public:
	OutputCleaner() = default;
	~OutputCleaner() { stop(); }
	OutputCleaner(const OutputCleaner &) = delete;
	OutputCleaner &operator=(const OutputCleaner &) = delete;

	// Puts the pipes in place of descriptors 1 and 2; false with the reason
	// (nothing changed then).
	bool start(std::string *error);
	// Flushes the host's own buffers, gives descriptors 1 and 2 back what
	// they led to, and passes on what the pipes still hold. Also at exit.
	void stop();

private:
	void run();

	int original_[2] = {-1, -1};  // where stdout and stderr led
	int pipes_[2] = {-1, -1};     // the read ends
	int writeEnds_[2] = {-1, -1};
	int wake_[2] = {-1, -1};
	std::thread thread_;
};

#endif
