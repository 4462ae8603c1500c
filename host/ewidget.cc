/*
 * Implements the widget base: a tree in which each child is listed with its parent in creation
 * order, and the focus is held by the top-level widget. Every event goes through event(), first to
 * eventFilter and then to eventHandler's switch on the event type. Changes to position, size,
 * text, focus or visibility raise the matching event where there is one, then call invalidate,
 * which reaches the application installed through setApplication if there is one.
 */
#include "ewidget.h"

#include <algorithm>

#include "screen.h"

eWidget::eWidget(eWidget *parent, int takefocus) : parent_(parent), takefocus_(takefocus)
{
	// A child shows with its window; a window waits for show().
	shown_ = parent != 0;
	// Being listed makes the parent's destructor delete this child, and lets window traversals
	// find it in creation order.
	if (parent)
		parent->children_.push_back(this);
}

eWidget::~eWidget()
{
	// Children made with new die with us; one that is a member of a derived
	// class has already left through its own destructor.
	while (!children_.empty())
		delete children_.back();
	// The window drops its focus pointer if it names this widget, so it never points at a deleted
	// one; a top-level widget's own focus_ is about a child and is left alone.
	eWidget *tlw = getTLW();
	if (tlw != this && tlw->focus_ == this)
		tlw->focus_ = 0;
	if (parent_)
	{
		// Leaving the parent's list keeps the parent's destructor from deleting this widget a
		// second time.
		auto &siblings = parent_->children_;
		auto i = std::find(siblings.begin(), siblings.end(), this);
		if (i != siblings.end())
			siblings.erase(i);
		invalidate();
	}
}

void eWidget::willShow()
{
}

void eWidget::willHide()
{
}

void eWidget::setPalette()
{
}

int eWidget::eventFilter(const eWidgetEvent &)
{
	return 0;
}

int eWidget::keyDown(int)
{
	return 0;
}

int eWidget::keyUp(int)
{
	return 0;
}

void eWidget::gotFocus()
{
	invalidate();
}

void eWidget::lostFocus()
{
	invalidate();
}

void eWidget::recalcClientRect()
{
	clientRect_ = eRect(0, 0, size_.w, size_.h);
}

int eWidget::eventHandler(const eWidgetEvent &event)
{
	switch (event.type)
	{
	case eWidgetEvent::keyDown:
		return keyDown(event.parameter);
	case eWidgetEvent::keyUp:
		return keyUp(event.parameter);
	case eWidgetEvent::gotFocus:
		gotFocus();
		return 1;
	case eWidgetEvent::lostFocus:
		lostFocus();
		return 1;
	case eWidgetEvent::willShow:
		willShow();
		return 1;
	case eWidgetEvent::willHide:
		willHide();
		return 1;
	default:
		return 0;
	}
}

void eWidget::redrawWidget(gPainter *, const eRect &)
{
}

void eWidget::eraseBackground(gPainter *, const eRect &)
{
}

int eWidget::setProperty(const eString &, const eString &)
{
	return -1;
}

int eWidget::event(const eWidgetEvent &e)
{
	// A filter that returns nonzero stops the event before eventHandler sees it.
	if (eventFilter(e))
		return 1;
	return eventHandler(e);
}

void eWidget::move(ePoint position)
{
	position_ = position;
	event(eWidgetEvent(eWidgetEvent::changedPosition));
	invalidate();
}

void eWidget::resize(eSize size)
{
	// Negative sizes become zero, and the client rect is recomputed before changedSize, so
	// handlers see the new rect.
	size_ = eSize(std::max(size.w, 0), std::max(size.h, 0));
	recalcClientRect();
	event(eWidgetEvent(eWidgetEvent::changedSize));
	invalidate();
}

ePoint eWidget::getAbsolutePosition() const
{
	if (!parent_)
		return position_;
	ePoint p = parent_->getAbsoluteClientPosition();
	return ePoint(p.x + position_.x, p.y + position_.y);
}

ePoint eWidget::getAbsoluteClientPosition() const
{
	ePoint p = getAbsolutePosition();
	return ePoint(p.x + clientRect_.x, p.y + clientRect_.y);
}

void eWidget::setText(const eString &text)
{
	// An unchanged text raises no changedText event and causes no redraw.
	if (text == text_)
		return;
	text_ = text;
	event(eWidgetEvent(eWidgetEvent::changedText));
	invalidate();
}

void eWidget::setHelpText(const eString &text)
{
	helptext_ = text;
	invalidate();
}

void eWidget::setShortcut(const eString &colour)
{
	shortcut_ = colour;
}

void eWidget::loadDeco()
{
	deco_ = true;
	invalidate();
}

void eWidget::setFocus(eWidget *widget)
{
	// A child passes the request to its top-level widget; a null argument there means focus this
	// child itself.
	if (parent_)
	{
		getTLW()->setFocus(widget ? widget : this);
		return;
	}
	if (widget == focus_)
		return;
	eWidget *old = focus_;
	focus_ = widget;
	if (old)
		old->event(eWidgetEvent(eWidgetEvent::lostFocus));
	// focus_ is checked again because the old widget's lostFocus handler may itself have moved the
	// focus.
	if (widget && focus_ == widget)
		widget->event(eWidgetEvent(eWidgetEvent::gotFocus));
	invalidate();
}

bool eWidget::haveFocus() const
{
	const eWidget *w = this;
	while (w->parent_)
		w = w->parent_;
	// A top-level widget never counts as focused itself.
	return w != this && w->focus_ == this;
}

void eWidget::show()
{
	shown_ = true;
	event(eWidgetEvent(eWidgetEvent::willShow));
	invalidate();
}

void eWidget::hide()
{
	// Hiding a hidden widget sends no second willHide, so a window is not reported hidden twice;
	// show has no such check and reports again.
	if (!shown_)
		return;
	shown_ = false;
	event(eWidgetEvent(eWidgetEvent::willHide));
	invalidate();
}

bool eWidget::isVisible() const
{
	// One hidden ancestor hides the whole subtree.
	for (const eWidget *w = this; w; w = w->parent_)
		if (!w->shown_)
			return false;
	return true;
}

eWidget *eWidget::getTLW()
{
	eWidget *w = this;
	while (w->parent_)
		w = w->parent_;
	return w;
}

namespace
{
// A plain pointer: set before any widget is made, whatever the order of
// static initialisation.
eWidgetApplication *theApplication = 0;
}

void eWidget::setApplication(eWidgetApplication *application)
{
	theApplication = application;
}

eWidgetApplication *eWidget::application()
{
	return theApplication;
}

void eWidget::invalidate()
{
	if (theApplication)
		theApplication->invalidate();
}
