#ifndef HOST_ELISTBOX_H
#define HOST_ELISTBOX_H

#include <vector>

#include "ewidget.h"

class eListBoxBase;
class gPixmap;

// One row of a list. A row appends itself to its list when it is made and
// belongs to the list from then on.
class eListBoxEntry
{
public:
	eListBoxEntry(eListBoxBase *listbox, const eString &helptext = eString(), bool selectable = true);
	virtual ~eListBoxEntry();

	virtual eString getText() const { return eString(); }
	const eString &getHelpText() const { return helptext_; }
	bool isSelectable() const { return selectable_; }
	// Called when OK is pressed on the row.
	virtual void LBSelected() {}
	virtual void draw(gPainter *painter, const eRect &rect, bool highlighted) const;

	eListBoxBase *listbox;

protected:
	eString helptext_;
	bool selectable_;
};

// A row with a text, a key (pointer-sized user data) and a help text.
class eListBoxEntryText : public eListBoxEntry
{
public:
	eListBoxEntryText(eListBoxBase *listbox, const char *text = 0, void *key = 0, int align = 0,
	                  const eString &helptext = eString(), int keytype = 0);
	eString getText() const override { return text_; }
	void setText(const eString &text);
	void *getKey() const { return key_; }
	// The height of one text row in pixels (16, one character cell).
	static int getEntryHeight();

private:
	eString text_;
	void *key_;
};

// A row of a menu that signals when it is chosen.
class eListBoxEntryMenu : public eListBoxEntryText
{
public:
	eListBoxEntryMenu(eListBoxBase *listbox, const char *text, const char *helptext = 0, int align = 0,
	                  void *key = 0, int keytype = 0);
	SigC::Signal0<void> selected;
	void LBSelected() override { selected(); }
};

// A separator line made from a skin image; it has no text and cannot be
// selected.
class eListBoxEntrySeparator : public eListBoxEntry
{
public:
	eListBoxEntrySeparator(eListBoxBase *listbox, gPixmap *pixmap, int distance = 0, bool alphatest = false);
	void draw(gPainter *painter, const eRect &rect, bool highlighted) const override;
	gPixmap *getPixmap() const { return pixmap_; }

private:
	gPixmap *pixmap_;
};
using eListBoxEntryTextSeparator = eListBoxEntrySeparator;

// The list: rows in order, one current row, a window of visible rows.
// UP/DOWN move the current row (LEFT/RIGHT with flagLeftRight, where
// UP/DOWN then move the focus); OK selects. Appending is constant time and
// only visible rows are drawn.
class eListBoxBase : public eWidget
{
public:
	enum { flagLeftRight = 1 };
	using eWidget::move;  // the private move(direction) must not hide it
	eListBoxBase(eWidget *parent, const eWidget *descr = 0, int takefocus = 1, int itemHeight = 0,
	             const char *deco = "eListBox");
	~eListBoxBase() override;

	// Deletes every row; afterwards there is no current row.
	void clearList();
	void setFlags(int flags) { flags_ |= flags; }
	int getFlags() const { return flags_; }
	int getCount() const { return (int)rows_.size(); }
	eListBoxEntry *entryAt(int index) const { return rows_[index]; }
	int currentIndex() const { return current_; }  // -1: no current row
	eListBoxEntry *getCurrentEntry() const;
	void setCurrentEntry(eListBoxEntry *entry);
	int getItemHeight() const { return itemHeight_; }
	int visibleRows() const;
	int topIndex() const { return top_; }

	// UP/DOWN: previous/next selectable row (always used, even at the
	// ends); LEFT/RIGHT: a page up/down. With flagLeftRight LEFT/RIGHT move
	// one row and UP/DOWN are left to the window. OK: the row's
	// LBSelected(), then the selected signal with the current row (null
	// when there is none).
	int keyDown(int key) override;
	// Draws the visible rows; the current one marked with ">" and
	// highlighted while the list has the focus.
	void redrawWidget(gPainter *painter, const eRect &area) override;

	// Row bookkeeping, called by the rows themselves. A row appended to a
	// list without a current row becomes current if it is selectable; a
	// current row that leaves passes that on to its neighbour.
	void append(eListBoxEntry *entry);
	void forget(eListBoxEntry *entry);

protected:
	virtual void emitSelected(eListBoxEntry *entry) = 0;
	virtual void emitChanged(eListBoxEntry *entry) = 0;

private:
	std::vector<eListBoxEntry *> rows_;
	int current_ = -1, top_ = 0, itemHeight_, flags_ = 0;
	bool clearing_ = false;
	bool move(int direction);
	void keepVisible();
};

template <class T>
class eListBox : public eListBoxBase
{
public:
	eListBox(eWidget *parent, const eWidget *descr = 0, int takefocus = 1,
	         int itemHeight = eListBoxEntryText::getEntryHeight(), const char *deco = "eListBox")
		: eListBoxBase(parent, descr, takefocus, itemHeight, deco)
	{
	}

	SigC::Signal1<void, T *> selected;    // OK on a row (null: the list has none)
	SigC::Signal1<void, T *> selchanged;  // the current row changed

	T *getCurrent() const { return dynamic_cast<T *>(getCurrentEntry()); }
	void setCurrent(T *entry) { setCurrentEntry(entry); }

protected:
	void emitSelected(eListBoxEntry *entry) override { selected(dynamic_cast<T *>(entry)); }
	void emitChanged(eListBoxEntry *entry) override { selchanged(dynamic_cast<T *>(entry)); }
};

#endif
