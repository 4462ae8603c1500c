#ifndef HOST_EMESSAGEBOX_H
#define HOST_EMESSAGEBOX_H

#include "ebase.h"
#include "ewindow.h"

class eLabel;
class eButton;

// A modal message with a caption and an OK button. Run it with show(),
// exec(), hide(). OK leaves it with 1, EXIT with -1; a timeout in seconds
// (0: none) leaves it by itself with 0. The box is as wide as its text
// needs (its client area at most 560 pixels) and centred. Each run is
// written to the journal: messagebox "CAPTION" "TEXT" flags=0xNN.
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
	int timeout_;
	eTimer timer_;
};

#endif
