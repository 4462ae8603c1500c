#ifndef STBHOST_TERMINAL_FRONTEND_H
#define STBHOST_TERMINAL_FRONTEND_H

#include <functional>
#include <memory>
#include <string>

#include "optional_parts.h"

// The host on a PC terminal, with ncurses. Once started it draws the
// screen model (as a FrontEnd, after each redraw) with a help line of the key map below
// it, and reads the keyboard through a notifier on the terminal in the host's
// loop; every key reaches the host through HostApp::deliverKey (see
// key_map.h for the map). A terminal smaller than the screen shows a view
// of it that follows the focused widget, with a mark on each side where
// the windows are cut (see viewport.h); a resize draws again. While the frame buffer is locked
// (a plug-in runs the player) the terminal shows the player's pictures and
// its keys go to the player (see terminal_player_view.h), and the box's
// sound device plays on the PC's ALSA device (see box_sound_player.h). The terminal is
// restored by stop(), at exit, and
// on SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGTERM, SIGINT and SIGHUP, which are
// then raised again.
class TerminalFrontend : public ProgramFrontEnd
{
public:
	TerminalFrontend();
	~TerminalFrontend();  // stops

	// Takes over the terminal on stdin/stdout, keeping it on descriptors
	// of its own (close-on-exec): standard input becomes /dev/null, so no
	// child the host starts reads or sets the terminal; false with the
	// reason when they are not a terminal or ncurses cannot start.
	// The film's sound plays on the ALSA device settings.options.sound
	// ("none": silent).
	bool start(const FrontEndSettings &settings, std::string *error) override;
	void stop() override;
	void redrawn(const Screen &screen) override;
	void handedOver() override;
	void handedBack() override;

	// The terminal size that shows the whole screen and its help line.
	static const int needCols, needRows;

private:
	struct Impl;
	std::unique_ptr<Impl> impl_;
};

#endif
