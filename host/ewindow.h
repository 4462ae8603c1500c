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
	// Centres the window on the screen.
	void valign();

	int exec();
	void close(int result);
	void reject() { close(-1); }
	bool inExec() const { return inExec_; }

	int eventHandler(const eWidgetEvent &event) override;
	void redrawWidget(gPainter *painter, const eRect &area) override;
	void recalcClientRect() override;
	void willShow() override;
	void willHide() override;

	// Set to 1 by windows that want a global cancel; kept for the plug-ins.
	static int globCancel;

	// Frame sizes in pixels around the client area.
	enum { borderLeft = 8, borderRight = 8, borderTop = 16, borderBottom = 16 };

private:
	bool inExec_ = false;
	bool closed_ = false;
	int result_ = 0;
	bool focusNext(int direction);
};

#endif
