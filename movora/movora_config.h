#ifndef MOVORA_MOVORA_CONFIG_H
#define MOVORA_MOVORA_CONFIG_H

#include <ebutton.h>
#include <elabel.h>
#include <elistbox.h>
#include <estatusbar.h>
#include <etextinputfield.h>
#include <ewindow.h>

// The configuration window: edits the drive, the folders and the burn
// speed, and opens the media tools menu.
class movora_Config : public eWindow
{
	eButton *bt_save;
	eButton *bt_extras;
	eStatusBar *status;
	eTextInputField *tf_device;
	eTextInputField *tf_binpath;
	eTextInputField *tf_vplypath;
	eTextInputField *tf_moviepath;
	eLabel *lb_binpath;
	eLabel *lb_vplypath;
	eLabel *lb_device;
	eLabel *lb_speed;
	eLabel *lb_moviepath;
	eListBox<eListBoxEntryText> *speedlist;
	// Whether the viewer moved the speed list; until then a stored speed
	// that is none of its rows (typed into the store) is kept on saving.
	bool speedChosen = false;

public:
	movora_Config();
	~movora_Config() override;

	void saveChanges();
	void closeME();
	void showExtras();

private:
	void speedRowChanged(eListBoxEntryText *row);
};

#endif
