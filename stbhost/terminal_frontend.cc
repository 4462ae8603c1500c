#include "terminal_frontend.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>


#include "devices.h"
#include "ebase.h"
#include "edebug.h"
#include "ewindow.h"
#include "hostapp.h"
#include "key_dispatch.h"
#ifdef STBHOST_SOUND
#include "box_sound_player.h"
#endif
#include "terminal_drawing.h"
#include "terminal_player_view.h"

// Last: curses defines macros (hline, move, KEY_UP, ...) that clash with
// host names, the remote control's keys among them. Every host header comes
// before it, and no host key name is used below (key_map.h translates).
#include <curses.h>

const int TerminalFrontend::needCols = Screen::cols;
const int TerminalFrontend::needRows = Screen::rows + 1;

namespace
{
// Whether curses owns the terminal now: what the crash handler restores.
volatile sig_atomic_t cursesActive = 0;

void restoreTerminal()
{
	if (cursesActive)
	{
		cursesActive = 0;
		endwin();
	}
}

void onFatalSignal(int sig)
{
	restoreTerminal();
	signal(sig, SIG_DFL);
	raise(sig);
}

// A resize comes as SIGWINCH, which only interrupts the loop's poll: the
// handler wakes a notifier through this pipe.
int resizePipe[2] = {-1, -1};

void onResize(int)
{
	int saved = errno;
	if (resizePipe[1] >= 0)
		(void)!write(resizePipe[1], "w", 1);
	errno = saved;
}

const int fatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGTERM, SIGINT, SIGHUP};

int termKeyOf(int ch)
{
	switch (ch)
	{
	case KEY_UP: return TermUp;
	case KEY_DOWN: return TermDown;
	case KEY_LEFT: return TermLeft;
	case KEY_RIGHT: return TermRight;
	case KEY_ENTER: case '\n': case '\r': return TermEnter;
	case 27: return TermEscape;
	case KEY_BACKSPACE: case 127: case 8: return TermBackspace;
	case KEY_RESIZE: return TermResize;
	default: break;
	}
	if (ch == KEY_F(1)) return TermF1;
	if (ch == KEY_F(2)) return TermF2;
	if (ch == KEY_F(3)) return TermF3;
	if (ch == KEY_F(4)) return TermF4;
	if (ch == KEY_F(12)) return TermF12;
	return ch >= 0 && ch < 0x100 ? ch : TermOther;
}
}

struct TerminalFrontend::Impl : public SigC::Object
{
	TerminalFrontend &owner;
	eSocketNotifier *input = 0;
	eSocketNotifier *resized = 0;
	eTimer *typedAhead = 0;
	std::unique_ptr<TerminalDrawing> drawing;
	// The terminal, for curses and for the player; standard output itself
	// goes to the log (stray output of the plug-ins and of the commands they
	// start would write into the drawing) except while the player runs.
	int tty = -1;
	int keys = -1;  // the terminal, read
	int logFd = -1;
	std::unique_ptr<TerminalPlayerView> player;
#ifdef STBHOST_SOUND
	std::unique_ptr<BoxSoundPlayer> sound;
#endif

	explicit Impl(TerminalFrontend &o) : owner(o) {}

	// Points standard output at the terminal or at the log.
	void standardOutputTo(int fd)
	{
		fflush(stdout);
		if (fd >= 0)
			dup2(fd, 1);
	}

	// Draws the screen, or only keeps it while the player holds the screen.
	void draw(const Screen &screen)
	{
		if (playerHolds())
			drawing->keep(screen);
		else
			drawing->draw(screen);
	}

	void readKeys(int events)
	{
		if (events & (eSocketNotifier::Hungup | eSocketNotifier::Error))
		{
			// The terminal has gone: nobody is left to answer a window.
			restoreTerminal();
			_exit(0);
		}
		// Listening again, after a deferral.
		if (!playerHolds())
			input->start();
		int ch;
		while (!playerHolds())
		{
			// A key typed ahead of a closing window is for the window below
			// it: it waits, unread, until the closing window's loop has
			// returned (the timer looks again).
			if (eMainloop::getInstance()->levelEnding())
			{
				input->stop();
				typedAhead->start(10);
				return;
			}
			if ((ch = getch()) == ERR)
				break;
			// The terminal's own keys: they move the view of a screen
			// larger than the terminal, and never reach the box.
			if (ch == KEY_NPAGE || ch == KEY_PPAGE)
			{
				drawing->panPage(ch == KEY_NPAGE ? 1 : -1);
				continue;
			}
			dispatchKeyAction(mapTerminalKey(termKeyOf(ch), currentKeyContext()), owner.snapshot, [this] {
				clearok(curscr, TRUE);
				drawing->redraw();
			});
			HostApp::getInstance()->invalidate();
		}
	}

	void resize(int)
	{
		char buf[64];
		while (read(resizePipe[0], buf, sizeof buf) > 0)
			;
		struct winsize ws;
		if (playerHolds() || ioctl(tty, TIOCGWINSZ, &ws) < 0)
			return;
		resizeterm(ws.ws_row, ws.ws_col);
		clearok(curscr, TRUE);
		drawing->redraw();
	}

	// The player takes the frame buffer: the terminal shows its pictures
	// and carries the keyboard to it (TerminalPlayerView) until the GUI is
	// back, which is then drawn whole.
	void handOver(bool locked)
	{
		if (locked)
		{
			input->stop();
			player->start();
#ifdef STBHOST_SOUND
			sound->start();
#endif
		}
		else
		{
#ifdef STBHOST_SOUND
			sound->stop();
#endif
			player->stop();
			flushinp();
			clearok(curscr, TRUE);
			input->start();
			HostApp::getInstance()->invalidate();
			drawing->draw(HostApp::getInstance()->render());
		}
	}

	static bool playerHolds() { return HostApp::getInstance()->playerHoldsScreen(); }
};

TerminalFrontend::TerminalFrontend() : impl_(new Impl(*this))
{
}

TerminalFrontend::~TerminalFrontend()
{
	stop();
}

bool TerminalFrontend::start(const FrontEndSettings &settings, std::string *error)
{
	const std::string &soundDevice = settings.options.sound;
	if (!isatty(0) || !isatty(1))
	{
		if (error)
			*error = "standard input and output must be a terminal";
		return false;
	}
	// Frame lines and translated texts are UTF-8.
	if (strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
		setlocale(LC_CTYPE, "C.UTF-8");
	impl_->drawing.reset(new TerminalDrawing(strcmp(nl_langinfo(CODESET), "UTF-8") == 0));
	// Curses keeps these streams for as long as the process lives. The
	// terminal is read and written only through descriptors of the host's
	// own, which no child inherits: a program in the box given the
	// terminal could read the operator's keys, write escape sequences past
	// the output cleaner or turn the terminal's signals off (stty -isig),
	// and the host could no longer be ended with Ctrl-C.
	impl_->tty = fcntl(1, F_DUPFD_CLOEXEC, 3);
	impl_->keys = fcntl(0, F_DUPFD_CLOEXEC, 3);
	FILE *ttyOut = impl_->tty >= 0 ? fdopen(impl_->tty, "w") : 0;
	FILE *ttyIn = impl_->keys >= 0 ? fdopen(impl_->keys, "r") : 0;
	if (!ttyOut || !ttyIn || !newterm(0, ttyOut, ttyIn))
	{
		if (ttyOut)
			fclose(ttyOut);
		else if (impl_->tty >= 0)
			close(impl_->tty);
		if (ttyIn)
			fclose(ttyIn);
		else if (impl_->keys >= 0)
			close(impl_->keys);
		impl_->tty = impl_->keys = -1;
		if (error)
			*error = std::string("cannot use the terminal ") + (getenv("TERM") ? getenv("TERM") : "(TERM unset)");
		return false;
	}
	// Standard input is no longer the terminal: the player and the jobs
	// read /dev/null.
	int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
	if (null >= 0)
	{
		dup2(null, 0);
		close(null);
	}
	// Standard error is the log unless it is the terminal too.
	if (!isatty(2))
		impl_->logFd = fcntl(2, F_DUPFD_CLOEXEC, 3);
	impl_->standardOutputTo(impl_->logFd);
	cursesActive = 1;
	static bool registered = atexit(restoreTerminal) == 0;
	(void)registered;
	for (int sig : fatalSignals)
	{
		struct sigaction sa;
		memset(&sa, 0, sizeof sa);
		sa.sa_handler = onFatalSignal;
		sigemptyset(&sa.sa_mask);
		sigaction(sig, &sa, 0);
	}
	cbreak();
	noecho();
	nonl();
	keypad(stdscr, TRUE);
	nodelay(stdscr, TRUE);
	set_escdelay(25);
	curs_set(0);
	if (has_colors())
		start_color();

	impl_->input = new eSocketNotifier(eMainloop::getInstance(), impl_->keys, eSocketNotifier::Read);
	impl_->input->activated.connect(sigc::mem_fun(*impl_, &Impl::readKeys));
	impl_->typedAhead = new eTimer(eMainloop::getInstance());
	impl_->typedAhead->timeout.connect(sigc::bind(sigc::mem_fun(*impl_, &Impl::readKeys), 0));
	if (resizePipe[0] < 0 && pipe2(resizePipe, O_CLOEXEC | O_NONBLOCK) < 0)
		resizePipe[0] = resizePipe[1] = -1;
	if (resizePipe[0] >= 0)
	{
		impl_->resized = new eSocketNotifier(eMainloop::getInstance(), resizePipe[0], eSocketNotifier::Read);
		impl_->resized->activated.connect(sigc::mem_fun(*impl_, &Impl::resize));
		struct sigaction sa;
		memset(&sa, 0, sizeof sa);
		sa.sa_handler = onResize;
		sa.sa_flags = SA_RESTART;
		sigemptyset(&sa.sa_mask);
		sigaction(SIGWINCH, &sa, 0);
	}
	impl_->player.reset(new TerminalPlayerView(impl_->tty, impl_->keys));
#ifdef STBHOST_SOUND
	impl_->sound.reset(new BoxSoundPlayer(soundDevice));
#else
	if (soundDevice != "none")
		eDebug("[sound] built without ALSA: the film's sound is not played");
#endif
	impl_->player->onSnapshot = [this] {
		if (snapshot)
			snapshot();
	};
	HostApp::getInstance()->addFrontEnd(this);
	return true;
}

void TerminalFrontend::stop()
{
	if (!impl_->input)
		return;
	HostApp::getInstance()->removeFrontEnd(this);
#ifdef STBHOST_SOUND
	impl_->sound.reset();
#endif
	impl_->player.reset();
	delete impl_->input;
	impl_->input = 0;
	delete impl_->resized;
	impl_->resized = 0;
	delete impl_->typedAhead;
	impl_->typedAhead = 0;
	signal(SIGWINCH, SIG_DFL);
	restoreTerminal();
	for (int sig : fatalSignals)
		signal(sig, SIG_DFL);
	impl_->standardOutputTo(impl_->tty);
	if (impl_->logFd >= 0)
		close(impl_->logFd);
	impl_->logFd = -1;
}

void TerminalFrontend::redrawn(const Screen &screen)
{
	impl_->draw(screen);
}

void TerminalFrontend::handedOver()
{
	impl_->handOver(true);
}

void TerminalFrontend::handedBack()
{
	impl_->handOver(false);
}
