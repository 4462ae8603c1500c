/*
 * Implements list rows and the list that holds them. Each row adds itself to its list in its
 * constructor and removes itself in its destructor, so the list's vector of raw pointers follows
 * the living rows. clearList deletes the rows with clearing_ set, so those destructors do not
 * touch the vector being emptied. The list keeps current_ (a selectable row's index, or -1) and
 * top_ (the first drawn row). move, setCurrentEntry and forget change current_, then call
 * keepVisible so top_ follows, and invalidate to redraw; move and setCurrentEntry also call the
 * subclass's emitChanged.
 */
#include "elistbox.h"

#include <algorithm>

#include "screen.h"

eListBoxEntry::eListBoxEntry(eListBoxBase *listbox, const eString &helptext, bool selectable)
	: listbox(listbox), helptext_(helptext), selectable_(selectable)
{
	// A row made without a list is not tracked by any list.
	if (listbox)
		listbox->append(this);
}

eListBoxEntry::~eListBoxEntry()
{
	// Unlinks the row so the list keeps no pointer to it; during clearList, forget returns at
	// once.
	if (listbox)
		listbox->forget(this);
}

void eListBoxEntry::draw(gPainter *painter, const eRect &rect, bool highlighted) const
{
	// Column 0 is kept for the current-row marker.
	eRect text(rect.x + Screen::cellWidth, rect.y, rect.w - Screen::cellWidth, Screen::cellHeight);
	// The text box is one cell high even when the row is taller, and its background matches the
	// highlight band that redrawWidget fills.
	painter->text(text, getText(), Colour::Text, highlighted ? Colour::Highlight : Colour::Window);
}

eListBoxEntryText::eListBoxEntryText(eListBoxBase *listbox, const char *text, void *key, int align,
                                     const eString &helptext, int keytype)
	: eListBoxEntry(listbox, helptext, true), text_(text), key_(key)
{
}

void eListBoxEntryText::setText(const eString &text)
{
	text_ = text;
	// Changing the text leaves the row layout as it is, so a repaint is enough.
	if (listbox)
		listbox->invalidate();
}

int eListBoxEntryText::getEntryHeight()
{
	return Screen::cellHeight;
}

eListBoxEntryMenu::eListBoxEntryMenu(eListBoxBase *listbox, const char *text, const char *helptext, int align,
                                     void *key, int keytype)
	: eListBoxEntryText(listbox, text, key, align, helptext, keytype)
{
}

eListBoxEntrySeparator::eListBoxEntrySeparator(eListBoxBase *listbox, gPixmap *pixmap, int distance,
                                               bool alphatest)
	: eListBoxEntry(listbox, eString(), false), pixmap_(pixmap)
{
}

void eListBoxEntrySeparator::draw(gPainter *painter, const eRect &rect, bool) const
{
	// A separator is not selectable, so it cannot become current and is drawn the same way either
	// way.
	painter->hline(rect.x, rect.y, rect.w, "─", Colour::Frame, Colour::Window);
}

// An itemHeight of zero or less falls back to one text row's height, so visibleRows never divides
// by zero.
eListBoxBase::eListBoxBase(eWidget *parent, const eWidget *descr, int takefocus, int itemHeight, const char *deco)
	: eWidget(parent, takefocus), itemHeight_(itemHeight > 0 ? itemHeight : eListBoxEntryText::getEntryHeight())
{
	setDecoName(deco);
}

eListBoxBase::~eListBoxBase()
{
	// The list owns its rows, so destroying it deletes every remaining row.
	clearList();
}

void eListBoxBase::clearList()
{
	// With clearing_ set, each deleted row's forget call returns without searching or erasing.
	clearing_ = true;
	std::vector<eListBoxEntry *> rows;
	// Swapping first leaves rows_ empty while the rows are deleted, so no half-freed pointer is
	// reachable through it.
	rows.swap(rows_);
	for (eListBoxEntry *row : rows)
		delete row;
	clearing_ = false;
	current_ = -1;
	top_ = 0;
	invalidate();
}

eListBoxEntry *eListBoxBase::getCurrentEntry() const
{
	return current_ >= 0 ? rows_[current_] : 0;
}

void eListBoxBase::setCurrentEntry(eListBoxEntry *entry)
{
	auto i = std::find(rows_.begin(), rows_.end(), entry);
	// Rows of other lists and separators are refused without any change or signal.
	if (i == rows_.end() || !entry->isSelectable())
		return;
	int index = (int)(i - rows_.begin());
	// Choosing the row that is already current emits nothing.
	if (index == current_)
		return;
	current_ = index;
	keepVisible();
	invalidate();
	emitChanged(entry);
}

int eListBoxBase::visibleRows() const
{
	// At least one row counts as visible, so a list shorter than one item still scrolls and pages
	// by one; for example, a 48-pixel client with 16-pixel rows gives 3.
	return std::max(1, getClientSize().h / itemHeight_);
}

void eListBoxBase::append(eListBoxEntry *entry)
{
	rows_.push_back(entry);
	// Only the first selectable row appended becomes current; later appends do not move the
	// selection.
	if (current_ < 0 && entry->isSelectable())
		current_ = (int)rows_.size() - 1;
	invalidate();
}

void eListBoxBase::forget(eListBoxEntry *entry)
{
	if (clearing_)
		return;
	auto i = std::find(rows_.begin(), rows_.end(), entry);
	if (i == rows_.end())
		return;
	int index = (int)(i - rows_.begin());
	rows_.erase(i);
	// Removing a row above the current one shifts its index down by one, so the same row stays
	// current.
	if (index < current_)
		--current_;
	else if (index == current_)
	{
		// The row after it becomes current, else the one before, else none.
		current_ = -1;
		for (int k = index; k < (int)rows_.size() && current_ < 0; ++k)
			if (rows_[k]->isSelectable())
				current_ = k;
		for (int k = index - 1; k >= 0 && current_ < 0; --k)
			if (rows_[k]->isSelectable())
				current_ = k;
	}
	// If top_ now lies past the end, it goes back to show the last page; for example, with 5 rows
	// left and 3 visible, a top_ of 5 becomes 2.
	if (top_ > 0 && top_ >= (int)rows_.size())
		top_ = std::max(0, (int)rows_.size() - visibleRows());
	keepVisible();
	invalidate();
}

bool eListBoxBase::move(int direction)
{
	if (current_ < 0 || direction == 0)
		return false;
	// dir is the sign and steps the distance; for example, -3 gives dir -1 and steps 3.
	int dir = direction > 0 ? 1 : -1, steps = direction * dir;
	int target = current_;
	// The farthest selectable row within `steps` rows, or at least the next
	// selectable one: separators are stepped over.
	for (int k = current_ + dir; k >= 0 && k < (int)rows_.size(); k += dir)
	{
		if (!rows_[k]->isSelectable())
			continue;
		int distance = (k - current_) * dir;
		// Once a selectable row has been found, one farther than steps ends the search. With rows
		// a, two separators, b, c and a page of 3, a page up from c stops at b because a is 4 rows
		// away, and a page up from b reaches a at exactly 3.
		if (target != current_ && distance > steps)
			break;
		target = k;
		if (distance >= steps)
			break;
	}
	// At either end nothing changes and no signal is sent.
	if (target == current_)
		return false;
	current_ = target;
	keepVisible();
	invalidate();
	emitChanged(rows_[current_]);
	return true;
}

void eListBoxBase::keepVisible()
{
	int visible = visibleRows();
	if (current_ >= 0)
	{
		// Scrolls only as far as needed: a row above the window becomes the top, and one below it
		// becomes the bottom. For example, with 3 visible and top_ 0, current 4 gives top_ 2.
		if (current_ < top_)
			top_ = current_;
		else if (current_ >= top_ + visible)
			top_ = current_ - visible + 1;
	}
	// Clamping keeps top_ inside the rows, and at 0 for an empty list, where size minus one is -1.
	top_ = std::max(0, std::min(top_, (int)rows_.size() - 1));
}

int eListBoxBase::keyDown(int key)
{
	bool leftRight = flags_ & flagLeftRight;
	switch (key)
	{
	case KEY_UP:
	case KEY_DOWN:
		// Returning 0 leaves UP and DOWN unhandled for the parent to use.
		if (leftRight)
			return 0;
		// Used even at either end, so the focus never slips off the list.
		move(key == KEY_UP ? -1 : 1);
		return 1;
	case KEY_LEFT:
	case KEY_RIGHT:
	{
		// Without the flag, LEFT and RIGHT page by visibleRows rows.
		int step = leftRight ? 1 : visibleRows();
		move(key == KEY_LEFT ? -step : step);
		return 1;
	}
	case KEY_OK:
	{
		// The row hears OK first, then the list's selected signal; with no current row, only the
		// signal fires, with null.
		if (eListBoxEntry *row = getCurrentEntry())
			row->LBSelected();
		// The row's own handler may have changed the list.
		emitSelected(getCurrentEntry());
		return 1;
	}
	default:
		return 0;
	}
}

void eListBoxBase::redrawWidget(gPainter *painter, const eRect &)
{
	eRect client = getClientRect();
	bool focus = haveFocus();
	int visible = visibleRows();
	// Only rows top_ through top_ plus visible minus one are drawn, each placed by its offset from
	// top_.
	for (int i = top_; i < (int)rows_.size() && i < top_ + visible; ++i)
	{
		eRect row(client.x, client.y + (i - top_) * itemHeight_, client.w, itemHeight_);
		// The marker and the highlight appear only while the list has the focus.
		bool highlighted = focus && i == current_;
		if (highlighted)
		{
			// Only the first cell-high band is filled, matching the one-line text the row draws.
			painter->fill(eRect(row.x, row.y, row.w, Screen::cellHeight), Colour::Highlight);
			painter->text(eRect(row.x, row.y, Screen::cellWidth, Screen::cellHeight), ">", Colour::Text,
			              Colour::Highlight);
		}
		rows_[i]->draw(painter, row, highlighted);
	}
}
