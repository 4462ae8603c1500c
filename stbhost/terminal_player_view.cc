#include "terminal_player_view.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <string.h>
#include <unistd.h>

#include "edebug.h"
#include "key_dispatch.h"
#include "key_map.h"
#include "player_handover.h"

namespace
{
// How long the rest of an escape sequence may take to come.
const int escapeMs = 30;
}

TerminalPlayerView::TerminalPlayerView(int tty, int keys) : tty_(tty), keys_(keys), trueColour_(HalfBlockPainter::terminalHasTrueColour())
{
}

TerminalPlayerView::~TerminalPlayerView()
{
	stop();
}

std::vector<std::string> TerminalPlayerView::helpRows(size_t width)
{
	return playerHelpRows(width);
}

void TerminalPlayerView::writeAll(const std::string &text)
{
	size_t done = 0;
	while (done < text.size())
	{
		ssize_t n = write(tty_, text.data() + done, text.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return;  // the terminal has gone; nothing to show it on
		done += (size_t)n;
	}
}

void TerminalPlayerView::start()
{
	if (running_)
		return;
	running_ = true;
	painter_.reset();
	writeAll("\033[0m\033[2J");
	PlayerHandover::getInstance()->setFrameListener(
		"terminal", [this](const std::vector<uint32_t> &pixels) { drawPicture(pixels); });
	if (pipe2(stopPipe_, O_CLOEXEC) == 0)
		reader_ = std::thread(&TerminalPlayerView::readKeys, this);
	else
		eDebug("[terminal] cannot read keys during the film (pipe2: %s): no key reaches the player, not even Esc",
		       strerror(errno));
}

void TerminalPlayerView::stop()
{
	if (!running_)
		return;
	running_ = false;
	PlayerHandover::getInstance()->setFrameListener("terminal", nullptr);
	if (reader_.joinable())
	{
		(void)!write(stopPipe_[1], "s", 1);
		reader_.join();
	}
	for (int &fd : stopPipe_)
	{
		if (fd >= 0)
			close(fd);
		fd = -1;
	}
}

void TerminalPlayerView::drawPicture(const std::vector<uint32_t> &pixels)
{
	struct winsize ws;
	if (ioctl(tty_, TIOCGWINSZ, &ws) < 0 || ws.ws_row < 2 || ws.ws_col < 1)
		return;
	// The help takes the rows it needs (an 80-column terminal cannot show
	// every key in one), and the picture the rest.
	std::vector<std::string> help = helpRows(ws.ws_col);
	if (help.size() > (size_t)ws.ws_row / 2)
		help.resize(1);
	const int pictureRows = ws.ws_row - (int)help.size();
	// A slow terminal holds this thread up, and the hand-over thread then
	// skips the pictures that came meanwhile: the view never lags.
	std::string out = painter_.paint(pixels, ws.ws_col, pictureRows, trueColour_);
	if (out.empty())
		return;
	for (size_t i = 0; i < help.size(); ++i)
		out += "\033[" + std::to_string(pictureRows + 1 + i) + ";1H\033[7m" + help[i] + "\033[0m\033[K";
	writeAll(out);
}

void TerminalPlayerView::readKeys()
{
	std::string bytes;
	for (;;)
	{
		struct pollfd fds[2] = {{keys_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
		int ready = poll(fds, 2, bytes.empty() ? -1 : escapeMs);
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready < 0 || fds[1].revents)
			return;
		if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
			return;  // no terminal left; the host notices when the GUI is back
		bool final = ready == 0;
		if (fds[0].revents & POLLIN)
		{
			char buf[64];
			ssize_t n = read(keys_, buf, sizeof buf);
			if (n <= 0)
				return;
			bytes.append(buf, (size_t)n);
		}
		for (int termKey : termKeysFromBytes(bytes, final))
			carryKeyToPlayer(mapTerminalKey(termKey, KeyContext()), onSnapshot);
	}
}
