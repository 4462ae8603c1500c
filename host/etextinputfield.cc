#include "etextinputfield.h"

#include <algorithm>

#include "screen.h"
#include "utf8.h"

namespace
{

// Where the character before `at` starts: characters are what the box's
// decoder reads (a byte that starts none is one of its own).
size_t previousCharacter(const std::string &text, size_t at)
{
	size_t start = 0;
	for (size_t next = 0; next < at; next += decodeUtf8(text, next).length)
		start = next;
	return start;
}

} // namespace

eTextInputField::eTextInputField(eWidget *parent, eLabel *descr, eWidget *helpwidget, const char *deco)
	: eButton(parent, descr, 1, deco)
{
}

void eTextInputField::endEdit(bool keep)
{
	editing_ = false;
	if (!keep)
		setText(saved_);
	invalidate();
}

int eTextInputField::keyDown(int key)
{
	if (!editing_)
	{
		if (key != KEY_OK)
			return 0;
		saved_ = getText();
		cursor_ = saved_.size();
		editing_ = true;
		invalidate();
		return 1;
	}
	eString text = getText();
	if (cursor_ > text.size())
		cursor_ = text.size();
	switch (key)
	{
	case KEY_OK:
		endEdit(true);
		return 1;
	case KEY_EXIT:
		endEdit(false);
		return 1;
	case KEY_LEFT:
		cursor_ = previousCharacter(text, cursor_);
		invalidate();
		return 1;
	case KEY_RIGHT:
		cursor_ += decodeUtf8(text, cursor_).length;
		invalidate();
		return 1;
	case KEY_BACKSPACE:
		if (cursor_ > 0)
		{
			size_t end = cursor_;
			cursor_ = previousCharacter(text, cursor_);
			text.erase(cursor_, end - cursor_);
			setText(text);
		}
		return 1;
	case KEY_UP:
	case KEY_DOWN:
		// The focus stays while the edit is open.
		return 1;
	default:
		break;
	}
	char c;
	if (key >= KEY_0 && key <= KEY_9)
		c = (char)('0' + key - KEY_0);
	else if (key >= 0 && key < 0x100)
		c = (char)key;
	else
		return 0;
	// Keys arrive a byte at a time: a character that does not fit whole is
	// dropped whole, so the text never ends in half of one.
	if (isUtf8Continuation((unsigned char)c) ? droppingCharacter_ : text.size() + std::max<size_t>(utf8Length((unsigned char)c), 1) > maxLength)
	{
		droppingCharacter_ = true;
		return 1;
	}
	droppingCharacter_ = false;
	text.insert(cursor_++, 1, c);
	setText(text);
	return 1;
}

void eTextInputField::lostFocus()
{
	if (editing_)
		endEdit(true);
	eButton::lostFocus();
}

void eTextInputField::redrawWidget(gPainter *painter, const eRect &)
{
	eRect r = getClientRect();
	int cols = r.w / Screen::cellWidth;
	bool focus = haveFocus();
	if (focus && cols >= 2)
	{
		painter->text(eRect(r.x, r.y, Screen::cellWidth, Screen::cellHeight), "[", Colour::Text, Colour::Window);
		painter->text(eRect(r.x + (cols - 1) * Screen::cellWidth, r.y, Screen::cellWidth, Screen::cellHeight), "]",
		              Colour::Text, Colour::Window);
	}
	// One line, from column 1; while editing the cursor's cell is highlighted.
	eRect inner(r.x + Screen::cellWidth, r.y, (cols - 2) * Screen::cellWidth, Screen::cellHeight);
	painter->text(inner, getText(), Colour::Text, Colour::Window);
	if (editing_)
	{
		int col = (int)textColumns(getText().substr(0, cursor_));
		if (col < cols - 2)
		{
			eRect cell(inner.x + col * Screen::cellWidth, inner.y, Screen::cellWidth, Screen::cellHeight);
			painter->fill(cell, Colour::Highlight);
			std::string rest = getText().substr(cursor_);
			if (!rest.empty())
				painter->text(cell, rest, Colour::Text, Colour::Highlight);
		}
	}
}
