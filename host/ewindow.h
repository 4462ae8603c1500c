#ifndef HOST_EWINDOW_H
#define HOST_EWINDOW_H

#include "ewidget.h"

// A top-level window with a title and a frame. exec() runs a nested modal
// loop until close(code) or reject(); the window's eventHandler sees
// eWidgetEvent::execBegin when the loop begins and execDone when it ends.
// EXIT leaves the window (reject); a colour key presses the button whose
// shortcut it is; up and down move the focus between focusable widgets
// when the focused widget does not use them.
class eWindow : public eWidget
{
public:
	explicit eWindow(int takefocus = 0);
	~eWindow() override;

	// Sets the client-area size; the window grows by its frame.
	void cresize(eSize size);
	// Moves the window so that its client area starts at the point.
	void cmove(ePoint position);
	// Centres the window on the 720x576 screen, snapped to the 8x16 cells.
	void valign();

	// Runs the window modally: journals "exec begin", sends execBegin,
	// runs a nested loop until close(), sends execDone, journals "exec end"
	// and returns the close code. A close() from the execBegin handler
	// ends the run at once. A window already in exec() is refused (-1).
	int exec();
	// Ends the running exec() with the result; nothing when not in exec().
	void close(int result);
	void reject() { close(-1); }
	bool inExec() const { return inExec_; }

	int eventHandler(const eWidgetEvent &event) override;
	void redrawWidget(gPainter *painter, const eRect &area) override;
	void recalcClientRect() override;
	void willShow() override;
	void willHide() override;

	// A flag kept for the plug-ins, which set it (the receiver's host has
	// it); this host never reads it.
	static int globCancel;

	// Frame sizes in pixels around the client area.
	enum { borderLeft = 8, borderRight = 8, borderTop = 16, borderBottom = 16 };

private:
	bool inExec_ = false;
	bool closed_ = false;
	int result_ = 0;
	int loopLevel_ = 0;         // the loop level of the running exec()
	// Moves the focus to the next (+1) or previous (-1) focusable visible
	// widget in creation order; false at either end.
	bool focusNext(int direction);
};

// Runs a window modally, the one way the host and the plug-ins do it:
// show, exec, hide. Returns exec's result.
int runModal(eWindow &window);

#endif
