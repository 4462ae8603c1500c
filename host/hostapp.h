#ifndef HOST_HOSTAPP_H
#define HOST_HOSTAPP_H

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ewidget.h"
#include "keyscript.h"
#include "player_script_target.h"
#include "screen.h"

class eWindow;

// A PC front-end (the terminal, the web page): it shows the screen and
// takes the viewer's keys. Registered with HostApp::addFrontEnd, it is told,
// on the GUI thread:
class FrontEnd
{
public:
	virtual ~FrontEnd() {}
	// The GUI's screen after each redraw while the GUI holds the screen.
	virtual void redrawn(const Screen &screen) = 0;
	// A plug-in has handed the screen and the remote control to the player
	// (the frame buffer's first lock): the hand-over thread starts drawing
	// the player's pictures once every front-end has been told.
	virtual void handedOver() = 0;
	// The GUI holds them again (the last unlock); the hand-over thread has
	// ended before this.
	virtual void handedBack() = 0;
	// F12: the viewer asks for a picture of the TV. Set by the program;
	// the front-end calls it on the GUI thread, or on a thread of its own
	// while the player holds the screen.
	std::function<void()> snapshot;
};

// The host itself, the application layer above the loop, the widgets and
// the windows: the shown windows in stacking order, the one path by which
// keys reach them, and the screen drawn from them.
//
// The layers below know it only through what it installs when it is made
// (which happens when the host library is loaded):
//   - into the loop (eMainloop): idleHook = idle(), nextWakeHook = nextWakeMs();
//   - into the widgets: itself as their eWidgetApplication;
//   - into a key script (setKeyScript): itself as its KeyScriptTarget;
//     and into the player hand-over (PlayerHandover), while a script is
//     set: the script's steps run on the hand-over thread while the player
//     holds the screen, with a PlayerScriptTarget attached meanwhile.
class HostApp : public eWidgetApplication, public KeyScriptTarget
{
public:
	static HostApp *getInstance();

	// Binds the message catalogue: text domain "stbhost" in `dir`, with the
	// language of the environment or `lang` when it is not empty.
	void setCatalogue(const std::string &dir, const std::string &lang = std::string());

	// Window bookkeeping, called by eWindow. A window shown goes on top
	// (journal: show "TITLE", only when it was not shown yet); a window
	// hidden leaves the stack (journal: hide "TITLE").
	void windowShown(eWindow *w) override;
	void windowHidden(eWindow *w) override;
	const std::vector<eWindow *> &windows() const { return shown_; }
	// The window keys go to: the topmost shown one.
	eWindow *activeWindow() const;

	// The one way a key enters the host. A locked remote control drops it
	// (journal: key dropped NAME); otherwise it is journaled (key NAME) and
	// sent to the active window; with no window shown it is logged and
	// dropped. Never fatal.
	void deliverKey(int key) override;
	// The journal and script name of a key (see keynames.h).
	static std::string keyName(int key);
	static int keyFromName(const std::string &name);

	// Draws every shown window, in stacking order.
	Screen render() const;
	std::string screenText() const override { return render().text(); }
	void invalidate() override { dirty_ = true; }
	// GUI thread: a front-end is told of each redraw and hand-over from now
	// on, until it is removed (before it is destroyed).
	void addFrontEnd(FrontEnd *frontEnd);
	void removeFrontEnd(FrontEnd *frontEnd);
	// Whether the player holds the screen and the remote control: from the
	// frame buffer's first lock to its last unlock, set before the
	// front-ends are told either (the hand-over thread runs within). Any
	// thread; kept here alone.
	bool playerHoldsScreen() const { return playerHolds_.load(); }

	// Feeds keys from a script between loop rounds (null: none). The script
	// replaced gets its last step reported and is detached.
	void setKeyScript(KeyScript *script);

	// The loop's idle hook: one round of host work after the loop delivered
	// its events: the next script step, then the front-ends' redrawn while
	// the screen is dirty (not while the player holds it). Returns true if it did
	// something.
	bool idle();
	// The loop's next-wake hook: 0 while a redraw is due (a window shown
	// before the loop slept is drawn at once, not with the next key), else
	// how soon the script has work (KeyScript::delayMs), -1 for none.
	int nextWakeMs() const;

	// Whether the caller is the GUI thread (the one that loaded the host
	// library): only it may touch a window, a widget or the screen.
	bool onGuiThread() const { return std::this_thread::get_id() == guiThread_; }

	// KeyScriptTarget: whether a window is shown; closes and hides the top one.
	bool anyWindowShown() const override { return !shown_.empty(); }
	void closeTopWindow() override;

private:
	HostApp();
	bool redrawPending() const;
	void screenHandedOver(bool toPlayer);
	std::vector<eWindow *> shown_;
	std::vector<FrontEnd *> frontEnds_;
	std::atomic<bool> playerHolds_{false};
	KeyScript *script_ = 0;
	PlayerScriptTarget playerTarget_;
	bool dirty_ = true;
	const std::thread::id guiThread_ = std::this_thread::get_id();
};

#endif
