#ifndef HOST_EMESSAGEBOX_H
#define HOST_EMESSAGEBOX_H

#include "ewindow.h"

class eLabel;
class eButton;

// A modal message with a caption and an OK button. Run it with show(),
// exec(), hide(). OK or EXIT leaves it; a timeout in seconds (0: none)
// leaves it by itself. Each run is written to the journal.
class eMessageBox : public eWindow
{
public:
	enum
	{
		btOK = 1, btCancel = 2, btYes = 4, btNo = 8,
		iconInfo = 16, iconWarning = 32, iconQuestion = 64, iconError = 128,
	};
	eMessageBox(eString text, eString caption, int flags = btOK, int def = btOK, int timeout = 0);
	~eMessageBox() override;

	int eventHandler(const eWidgetEvent &event) override;
	const eString &messageText() const { return message_; }
	int flags() const { return flags_; }

private:
	eString message_;
	int flags_;
	eLabel *text_;
	eButton *ok_;
};

#endif
