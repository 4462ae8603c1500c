#ifndef STBHOST_TERMINAL_PLAYER_VIEW_H
#define STBHOST_TERMINAL_PLAYER_VIEW_H

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "half_block_painter.h"

// The terminal while the player holds the frame buffer and the remote
// control: the player's pictures drawn in half blocks (on the hand-over
// thread, see PlayerHandover) with a help line below, and the keyboard read
// on a thread of its own, each key written into the remote-control device.
// Curses keeps its terminal modes meanwhile and redraws everything when
// the GUI comes back.
class TerminalPlayerView
{
public:
	// `tty`: the terminal's output; `keys`: the terminal, read.
	TerminalPlayerView(int tty, int keys);
	~TerminalPlayerView();

	// On the GUI thread as the frame buffer is handed over, before the
	// hand-over thread starts.
	void start();
	// On the GUI thread once the hand-over thread has ended.
	void stop();

	// F12 while the player runs; called on the key thread.
	std::function<void()> onSnapshot;

	// The help below the picture, in rows of at most `width` columns.
	static std::vector<std::string> helpRows(size_t width);

private:
	int tty_;
	int keys_;
	int stopPipe_[2] = {-1, -1};
	std::thread reader_;
	bool running_ = false;
	HalfBlockPainter painter_;
	bool trueColour_;

	void drawPicture(const std::vector<uint32_t> &pixels);
	void readKeys();
	void writeAll(const std::string &text);
};

#endif
