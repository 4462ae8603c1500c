/*
 * Implements top-level windows: client sizing inside a fixed frame, centring, a modal exec() on a
 * nested main-loop level, and key routing. A key goes first to a shown widget whose shortcut is
 * its colour, then to the visible focused widget, then to the window's own keyDown, and last to
 * the built-in UP and DOWN focus moves and EXIT. Showing or hiding a window without a parent is
 * reported to the installed application.
 */
#include "ewindow.h"

#include <algorithm>

#include "ebase.h"
#include "journal.h"
#include "screen.h"

int eWindow::globCancel = 0;

namespace
{

// Maps the four colour keys to the shortcut names that widgets store, and any other key to null.
const char *colourOfKey(int key)
{
	switch (key)
	{
	case KEY_RED: return "red";
	case KEY_GREEN: return "green";
	case KEY_YELLOW: return "yellow";
	case KEY_BLUE: return "blue";
	default: return 0;
	}
}

// The first visible widget under w (depth first, in creation order) whose
// shortcut is the colour.
eWidget *findShortcut(eWidget *w, const eString &colour)
{
	for (eWidget *c : w->getChildren())
	{
		if (!c->isShown())
			continue;
		if (c->getShortcut() == colour)
			return c;
		if (eWidget *d = findShortcut(c, colour))
			return d;
	}
	return 0;
}

// Collects focusable shown widgets depth first in creation order, the order focusNext walks; the
// children of a hidden widget are skipped with it.
void collectFocusable(eWidget *w, std::vector<eWidget *> &out)
{
	for (eWidget *c : w->getChildren())
	{
		if (!c->isShown())
			continue;
		if (c->isFocusable())
			out.push_back(c);
		collectFocusable(c, out);
	}
}

} // namespace

eWindow::eWindow(int takefocus) : eWidget(0, takefocus)
{
	recalcClientRect();
}

eWindow::~eWindow()
{
	// A window destroyed while on the screen leaves it.
	if (!getParent() && application())
		application()->windowHidden(this);
}

void eWindow::cresize(eSize size)
{
	// With the 8/8/16/16 frame, a 400x192 client area makes a 416x224 window.
	resize(eSize(size.w + borderLeft + borderRight, size.h + borderTop + borderBottom));
}

void eWindow::cmove(ePoint position)
{
	move(ePoint(position.x - borderLeft, position.y - borderTop));
}

void eWindow::valign()
{
	eSize s = getSize();
	// A 400x100 window gives x = 160 and y = 238, and y is snapped down to 224 on the 16-pixel
	// grid.
	int x = std::max(0, (Screen::width - s.w) / 2);
	int y = std::max(0, (Screen::height - s.h) / 2);
	move(ePoint(x / Screen::cellWidth * Screen::cellWidth, y / Screen::cellHeight * Screen::cellHeight));
}

void eWindow::recalcClientRect()
{
	eSize s = getSize();
	clientRect_ = eRect(borderLeft, borderTop, std::max(0, s.w - borderLeft - borderRight),
	                    std::max(0, s.h - borderTop - borderBottom));
}

int eWindow::exec()
{
	// Refusing re-entry keeps loopLevel_, closed_ and result_ belonging to a single run.
	if (inExec_)
	{
		Journal::addf("exec refused \"%s\": already running", getText().c_str());
		return -1;
	}
	Journal::addf("exec begin \"%s\"", getText().c_str());
	inExec_ = true;
	closed_ = false;
	result_ = 0;
	eMainloop *loop = eMainloop::getInstance();
	// close() passes this level to exitLevel to end this run's loop.
	loopLevel_ = loop->loopLevel() + 1;
	event(eWidgetEvent(eWidgetEvent::execBegin));
	// The window may have closed itself while the run began.
	if (!closed_)
	{
		int code = loop->enterLoop();
		// If the loop ended without close(), its own code becomes the result; after close(), the
		// close code is kept.
		if (!closed_)
			result_ = code;
	}
	// Zeroed before execDone, so a close() made during execDone exits no loop level.
	loopLevel_ = 0;
	event(eWidgetEvent(eWidgetEvent::execDone));
	inExec_ = false;
	Journal::addf("exec end \"%s\" result=%d", getText().c_str(), result_);
	return result_;
}

void eWindow::close(int result)
{
	// Ignored outside a run and after the first close, so the first close code wins.
	if (!inExec_ || closed_)
		return;
	closed_ = true;
	result_ = result;
	// A close from the execBegin handler finds loopLevel_ already set but no loop entered yet; the
	// closed_ flag then makes exec() skip enterLoop.
	if (loopLevel_)
		eMainloop::getInstance()->exitLevel(loopLevel_, result);
}

int eWindow::eventHandler(const eWidgetEvent &event)
{
	switch (event.type)
	{
	case eWidgetEvent::keyDown:
	{
		int key = event.parameter;
		if (const char *colour = colourOfKey(key))
			if (eWidget *w = findShortcut(this, colour))
			{
				w->pressed();
				return 1;
			}
		eWidget *focus = getFocus();
		// A focused widget that is not visible gets no keys.
		if (focus && focus->isVisible() && focus->event(eWidgetEvent(eWidgetEvent::keyDown, key)))
			return 1;
		// The window's own keyDown, such as a subclass's, comes before the default UP, DOWN and
		// EXIT handling.
		if (keyDown(key))
			return 1;
		switch (key)
		{
		case KEY_UP:
			focusNext(-1);
			return 1;
		case KEY_DOWN:
			focusNext(+1);
			return 1;
		case KEY_EXIT:
			reject();
			return 1;
		default:
			return 0;
		}
	}
	case eWidgetEvent::execBegin:
	case eWidgetEvent::execDone:
		// Returned unused here; a subclass's eventHandler can act on them.
		return 0;
	default:
		return eWidget::eventHandler(event);
	}
}

bool eWindow::focusNext(int direction)
{
	std::vector<eWidget *> order;
	collectFocusable(this, order);
	if (order.empty())
		return false;
	auto at = std::find(order.begin(), order.end(), getFocus());
	int index;
	// With nothing from the list focused, DOWN starts at the first widget and UP at the last.
	if (at == order.end())
		index = direction > 0 ? 0 : (int)order.size() - 1;
	else
	{
		index = (int)(at - order.begin()) + direction;
		// No wrap-around: at either end the focus stays where it is.
		if (index < 0 || index >= (int)order.size())
			return false;
	}
	setFocus(order[index]);
	return true;
}

void eWindow::redrawWidget(gPainter *painter, const eRect &)
{
	eRect all(0, 0, getSize().w, getSize().h);
	painter->fill(all, Colour::Window);
	painter->frame(all, Colour::Frame, Colour::Window);
	// The title is drawn only when the window is wider than four cells, padded with a space on
	// each side over the top border row.
	if (!getText().empty() && all.w > 4 * Screen::cellWidth)
		painter->text(eRect(Screen::cellWidth, 0, all.w - 2 * Screen::cellWidth, Screen::cellHeight),
		              " " + getText() + " ", Colour::Title, Colour::Window);
}

void eWindow::willShow()
{
	// A window that has a parent is not top-level, so it is neither focused here nor reported.
	if (getParent())
		return;
	// Showing a window with nothing focused focuses its first focusable shown widget.
	if (!getFocus())
		focusNext(+1);
	if (application())
		application()->windowShown(this);
}

void eWindow::willHide()
{
	if (!getParent() && application())
		application()->windowHidden(this);
}

int runModal(eWindow &window)
{
	window.show();
	int result = window.exec();
	window.hide();
	return result;
}
