#ifndef HOST_HOSTAPP_H
#define HOST_HOSTAPP_H

#include <functional>
#include <string>
#include <vector>

#include "screen.h"

class eWindow;
class eWidget;
class KeyScript;

// The host itself: the shown windows in stacking order, the one path by
// which keys reach them, and the screen drawn from them.
class HostApp
{
public:
	static HostApp *getInstance();

	// Binds the message catalogue: text domain "stbhost" in `dir`, with the
	// language of the environment or `lang` when it is not empty.
	void setCatalogue(const std::string &dir, const std::string &lang = std::string());

	// Window bookkeeping, called by eWindow. A window shown goes on top
	// (journal: show "TITLE", only when it was not shown yet); a window
	// hidden leaves the stack (journal: hide "TITLE").
	void windowShown(eWindow *w);
	void windowHidden(eWindow *w);
	const std::vector<eWindow *> &windows() const { return shown_; }
	// The window keys go to: the topmost shown one.
	eWindow *activeWindow() const;

	// The one way a key enters the host. A locked remote control drops it
	// (journal: key dropped NAME); otherwise it is journaled (key NAME) and
	// sent to the active window; with no window shown it is logged and
	// dropped. Never fatal.
	void deliverKey(int key);
	// The journal and script name of a key: OK, EXIT, UP, ..., 0..9,
	// BACKSPACE, 'c' for a typed byte; -1 from keyFromName for none.
	static std::string keyName(int key);
	static int keyFromName(const std::string &name);

	// Draws every shown window, in stacking order.
	Screen render() const;
	std::string screenText() const { return render().text(); }
	void invalidate() { dirty_ = true; }
	bool dirty() const { return dirty_; }
	// A front-end's redraw is due: the loop must not sleep before it.
	bool redrawPending() const;
	// Called after each loop round while the screen is dirty.
	std::function<void(const Screen &)> onRedraw;

	// Feeds keys from a script between loop rounds (null: none). The script
	// replaced gets its last step reported.
	void setKeyScript(KeyScript *script);
	KeyScript *keyScript() const { return script_; }
	// How soon the script wants the next round: 0 now, 100 while a step
	// waits for the screen, -1 when there is no script work.
	int scriptDelayMs() const;

	// Runs one round of host work after the loop delivered its events: the
	// next script step, then onRedraw while the screen is dirty (not while
	// the frame buffer is locked). Returns true if it did something.
	bool idle();

private:
	std::vector<eWindow *> shown_;
	KeyScript *script_ = 0;
	bool dirty_ = true;
};

#endif
