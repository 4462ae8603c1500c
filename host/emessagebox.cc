/*
 * Builds a message box sized to its text. The text is wrapped to the widest client area less two
 * margins. The width is the largest of the wrapped text, the caption plus four cells, and the
 * button, each with margins, capped at 560. A label holds the text, an OK button one blank row
 * below it closes the box with 1, and a timer started at execBegin closes it with 0.
 */
#include "emessagebox.h"

#include <algorithm>

#include "ebase.h"
#include "ebutton.h"
#include "elabel.h"
#include "journal.h"
#include "screen.h"

namespace
{

const int maxClientWidth = 560;
const int margin = Screen::cellWidth;
const int buttonWidth = 10 * Screen::cellWidth;

} // namespace

eMessageBox::eMessageBox(eString text, eString caption, int flags, int def, int timeout)
	: eWindow(0), message_(text), flags_(flags), timeout_(timeout)
{
	setText(caption);
	// With 8-pixel cells this gives (560 - 16) / 8 = 68 text columns.
	int textCols = (maxClientWidth - 2 * margin) / Screen::cellWidth;
	std::vector<std::string> lines = layoutText(text, textCols);
	size_t widest = 0;
	for (const std::string &line : lines)
		widest = std::max(widest, textColumns(line));
	// An empty text still reserves one line.
	int lineCount = std::max<int>(1, lines.size());
	int textWidth = (int)widest * Screen::cellWidth;
	int width = std::max({textWidth + 2 * margin, ((int)textColumns(caption) + 4) * Screen::cellWidth,
	                      buttonWidth + 2 * margin});
	width = std::min(width, maxClientWidth);
	int textHeight = lineCount * Screen::cellHeight;

	text_ = new eLabel(this);
	text_->move(ePoint(margin, 0));
	text_->resize(eSize(width - 2 * margin, textHeight));
	text_->setText(text);

	ok_ = new eButton(this);
	ok_->setText("OK");
	// The button's x is centred and then rounded down to a whole cell.
	ok_->move(ePoint((width - buttonWidth) / 2 / Screen::cellWidth * Screen::cellWidth,
	                 textHeight + Screen::cellHeight));
	ok_->resize(eSize(buttonWidth, Screen::cellHeight));
	ok_->selected.connect([this] { close(1); });

	// Client height is the text lines, one blank row and the button row.
	cresize(eSize(width, textHeight + 2 * Screen::cellHeight));
	setFocus(ok_);
	valign();

	timer_.timeout.connect([this] { close(0); });
}

eMessageBox::~eMessageBox()
{
}

int eMessageBox::eventHandler(const eWidgetEvent &event)
{
	switch (event.type)
	{
	case eWidgetEvent::execBegin:
		Journal::addf("messagebox \"%s\" \"%s\" flags=0x%x", getText().c_str(), message_.c_str(), flags_);
		if (timeout_ > 0)
			timer_.start(timeout_ * 1000L, true);
		return 1;
	case eWidgetEvent::execDone:
		timer_.stop();
		return 1;
	default:
		return eWindow::eventHandler(event);
	}
}
