#ifndef HOST_HOSTAPP_H
#define HOST_HOSTAPP_H

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ewidget.h"
#include "keyscript.h"
#include "player_script_target.h"
#include "screen.h"

class eWindow;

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
	// Called after each loop round while the screen is dirty.
	std::function<void(const Screen &)> onRedraw;

	// Feeds keys from a script between loop rounds (null: none). The script
	// replaced gets its last step reported and is detached.
	void setKeyScript(KeyScript *script);

	// The loop's idle hook: one round of host work after the loop delivered
	// its events: the next script step, then onRedraw while the screen is
	// dirty (not while the frame buffer is locked). Returns true if it did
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
	std::vector<eWindow *> shown_;
	KeyScript *script_ = 0;
	PlayerScriptTarget playerTarget_;
	bool dirty_ = true;
	const std::thread::id guiThread_ = std::this_thread::get_id();
};

#endif
