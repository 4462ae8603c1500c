#ifndef HOST_EWIDGET_H
#define HOST_EWIDGET_H

#include <vector>

#include "erect.h"
#include "estring.h"
#include "remote_keys.h"
#include "sigc_compat.h"

class gPainter;
class gPixmap;
class eWindow;

// Remote-control keys as the host delivers them: the remote's list in its
// order from 0x100 (KEY_UP, ..., KEY_BACKSPACE). Typed text arrives as keys
// below 0x100 (the byte itself).
enum eRCKey
{
	KEY_BEFORE_REMOTE = 0xff,
#define REMOTE_KEY_HOST(id, host, name) KEY_##host,
	REMOTE_KEYS(REMOTE_KEY_HOST)
#undef REMOTE_KEY_HOST
};

struct eWidgetEvent
{
	enum eventType
	{
		keyDown = 1,
		keyUp = 2,
		execBegin = 3, // a modal run (exec) has begun
		execDone = 4,  // a modal run has ended
		gotFocus = 5,
		lostFocus = 6,
		changedText = 7,
		changedSize = 8,
		changedPosition = 9,
		willShow = 10,
		willHide = 11,
	};
	int type;
	int parameter;
	explicit eWidgetEvent(int type, int parameter = 0) : type(type), parameter(parameter) {}
};

// The application above the widgets and windows, as they see it: what
// they tell it. The host's application (HostApp) implements it and installs
// itself with eWidget::setApplication when it is made; the widgets never
// include its header. Until one is installed, nothing is told.
class eWidgetApplication
{
public:
	// Something on the screen changed: it is to be drawn again.
	virtual void invalidate() = 0;
	// A top-level window was shown (or shown again): it goes on top.
	virtual void windowShown(eWindow *window) = 0;
	// A top-level window was hidden, or destroyed while shown.
	virtual void windowHidden(eWindow *window) = 0;

protected:
	~eWidgetApplication() = default;
};

// The base of every widget. A child made with `new` under a parent is
// deleted with the parent. Positions are relative to the parent's client
// area; a top-level widget's are screen pixels.
class eWidget : public SigC::Object
{
public:
	eWidget(eWidget *parent = 0, int takefocus = 0);

	// Virtual operations, in slot order.
	virtual ~eWidget();
	virtual void willShow();
	virtual void willHide();
	virtual void setPalette();
	virtual int eventFilter(const eWidgetEvent &event);
	virtual int keyDown(int key);   // 1 when the key was used
	virtual int keyUp(int key);
	virtual void gotFocus();
	virtual void lostFocus();
	virtual void recalcClientRect();
	virtual int eventHandler(const eWidgetEvent &event);
	virtual void redrawWidget(gPainter *painter, const eRect &area);
	virtual void eraseBackground(gPainter *painter, const eRect &area);
	virtual int setProperty(const eString &prop, const eString &value);

	// One dispatch path: every event to a widget goes through event().
	int event(const eWidgetEvent &event);

	void move(ePoint position);
	void resize(eSize size);
	ePoint getPosition() const { return position_; }
	eSize getSize() const { return size_; }
	eSize getClientSize() const { return clientRect_.size(); }
	eRect getClientRect() const { return clientRect_; }
	// Top-left of the client area in screen pixels.
	ePoint getAbsoluteClientPosition() const;
	ePoint getAbsolutePosition() const;

	void setText(const eString &text);
	const eString &getText() const { return text_; }
	void setName(const char *name) { name_ = name ? name : ""; }
	const eString &getName() const { return name_; }
	void setHelpText(const eString &text);
	const eString &getHelpText() const { return helptext_; }
	void setHelpID(int id) { helpID_ = id; }
	int getHelpID() const { return helpID_; }
	// The remote-control key ("red", "green", "yellow", "blue") that presses
	// this widget from anywhere in its window.
	void setShortcut(const eString &colour);
	const eString &getShortcut() const { return shortcut_; }
	void setShortcutPixmap(const eString &colour) { shortcutPixmap_ = colour; }
	const eString &getShortcutPixmap() const { return shortcutPixmap_; }
	// Takes the skin decoration named at construction; ours draws a frame.
	void loadDeco();
	bool hasDeco() const { return deco_; }
	void setDecoName(const char *name) { decoName_ = name ? name : ""; }

	// On a window: gives the focus to one of its widgets. On any other
	// widget: asks its window to focus it.
	void setFocus(eWidget *widget);
	eWidget *getFocus() const { return focus_; }
	bool haveFocus() const;
	bool isFocusable() const { return takefocus_ != 0; }

	void show();
	void hide();
	bool isVisible() const;     // shown, and every parent shown
	bool isShown() const { return shown_; }

	eWidget *getParent() const { return parent_; }
	eWidget *getTLW();          // the top-level widget (window) it lives in
	const std::vector<eWidget *> &getChildren() const { return children_; }

	// Called by the button logic of a shortcut key.
	virtual void pressed() {}

	// Marks the screen for a redraw (tells the application).
	void invalidate();

	// The application the widgets tell (null: none yet).
	static void setApplication(eWidgetApplication *application);
	static eWidgetApplication *application();

protected:
	eRect clientRect_;          // relative to position_

private:
	eWidget *parent_;
	std::vector<eWidget *> children_;
	ePoint position_;
	eSize size_;
	eString text_, name_, helptext_, shortcut_, shortcutPixmap_, decoName_;
	int helpID_ = 0;
	int takefocus_;
	bool shown_ = false;
	bool deco_ = false;
	eWidget *focus_ = 0;        // on a top-level widget: the focused child
};

#endif
