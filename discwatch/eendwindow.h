#ifndef DISCWATCH_EENDWINDOW_H
#define DISCWATCH_EENDWINDOW_H

#include <elabel.h>
#include <ewindow.h>

// A small fixed window "End of dvd" with the label "Press ok", exported for
// callers that want to show it after playback; nothing here shows it. Keys
// are handled as by any eWindow.
class eEndWindow : public eWindow
{
	eLabel *label;

public:
	eEndWindow();
	~eEndWindow() override;
};

#endif
