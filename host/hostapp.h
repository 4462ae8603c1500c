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

	// Window bookkeeping, called by eWindow.
	void windowShown(eWindow *w);
	void windowHidden(eWindow *w);
	const std::vector<eWindow *> &windows() const { return shown_; }
	// The window keys go to: the topmost shown one.
	eWindow *activeWindow() const;

	// The one way a key enters the host. A locked remote control drops it;
	// so does an empty screen. Logged loudly, never fatal.
	void deliverKey(int key);

	// Draws every shown window, in stacking order.
	Screen render() const;
	std::string screenText() const { return render().text(); }
	void invalidate() { dirty_ = true; }
	bool dirty() const { return dirty_; }
	// Called after each loop round while the screen is dirty.
	std::function<void(const Screen &)> onRedraw;

	// Feeds keys from a script between loop rounds (null: none).
	void setKeyScript(KeyScript *script);
	KeyScript *keyScript() const { return script_; }

	// Runs one round of host work after the loop delivered its events:
	// redraw and the next script step. Returns true if it did something.
	bool idle();

private:
	std::vector<eWindow *> shown_;
	KeyScript *script_ = 0;
	bool dirty_ = true;
};

#endif
