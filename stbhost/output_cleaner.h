#ifndef STBHOST_OUTPUT_CLEANER_H
#define STBHOST_OUTPUT_CLEANER_H

#include <stddef.h>

#include <string>
#include <thread>

// The host owns its standard output and error: while it runs they are
// pipes, and a thread of its own passes what arrives (the host's log, the
// plug-ins' lines, whatever the commands and the player they start print)
// through visibleText on to where they led before (the terminal, the log
// file, the caller's pipe). So no escape sequence from a file name, a disc
// or a program reaches the operator's terminal or the log raw; line breaks
// stay, every other control shows in caret form.
//
// It never waits for whoever reads on: a caller that stops reading, or a
// terminal paused with Ctrl-S, would otherwise stop the thread, then every
// program writing into the pipes and every log line of the host. Up to
// `backlog` bytes wait for the reader; beyond that the newest text is
// dropped and counted, and once the reader takes text again one line says
// how much. The caller's descriptions are left as they are (blocking):
// the cleaner writes through one of its own where it can.
class OutputCleaner
{
public:
	// Over descriptors 1 and 2; a test gives two of its own.
	explicit OutputCleaner(int out = 1, int err = 2) : targets_{out, err} {}
	~OutputCleaner() { stop(); }
	OutputCleaner(const OutputCleaner &) = delete;
	OutputCleaner &operator=(const OutputCleaner &) = delete;

	static constexpr size_t backlog = 64 * 1024;

	// Puts the pipes in place of the two descriptors; false with the
	// reason (nothing changed then).
	bool start(std::string *error);
	// Flushes the host's own buffers, gives the descriptors back what
	// they led to, and passes on what the pipes still hold. Also at exit.
	void stop();

private:
	// One stream's way to its reader (output_cleaner.cc).
	struct Stream
	{
		enum How { File, Own, Socket, Polled };
		int target = -1;    // the descriptor taken over
		int original = -1;  // where it led
		int pipe = -1;      // the read end
		int writeEnd = -1;
		int out = -1;       // what is written to: `original`, or a description of its own
		How how = File;
		std::string held;   // the beginning of a character cut between two reads
		std::string queue;  // cleaned text the reader has not taken yet
		size_t dropped = 0;
		bool lineOpen = false;  // the last text queued ended inside a line

		void findAWay();
		void pass(std::string text);
		void send();

	private:
		void append(const std::string &text);
		std::string notice() const;
	};

	void run();

	int targets_[2];
	Stream streams_[2];
	int wake_[2] = {-1, -1};
	std::thread thread_;
};

#endif
