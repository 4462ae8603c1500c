/*
 * Builds the configuration window from the settings in use: three text fields for the drive and
 * the folders, and a left/right list of burn speeds. Save copies the fields and the speed back
 * into those settings and stores them. Extras does the same, then runs the media tools menu while
 * this window is hidden. Each speed row's key points at its entry in speedRows, so the chosen
 * value is read back from that table.
 */
#include "movora_config.h"

#include <unistd.h>

#include <econfig.h>
#include <edebug.h>
#include <i18n.h>

#include "colour_button.h"
#include "modal.h"
#include "movora_extras.h"
#include "settings.h"

namespace
{
struct SpeedRow
{
	const char *label;
	const char *value;
};

// " max" imposes no speed on the burner. Each row's key points to its
// entry here.
const int speedRowCount = 6;
// Static and const, so the row keys that point into it stay valid for as long as the list exists;
// the const_cast below only fits the list's key type.
const SpeedRow speedRows[speedRowCount] = {
	{" max", "0"}, {" 12x", "12"}, {" 8x", "8"}, {" 4x", "4"}, {" 2x", "2"}, {" 1x", "1"},
};

eLabel *makeLabel(eWidget *parent, const char *text, ePoint position, eSize size)
{
	eLabel *label = new eLabel(parent, 0, 0, "eLabel");
	label->setText(text);
	label->move(position);
	label->resize(size);
	return label;
}

eTextInputField *makeField(eWidget *parent, const eString &value, const char *help, ePoint position)
{
	eTextInputField *field = new eTextInputField(parent, 0, 0, "eNumber");
	field->move(position);
	field->resize(eSize(410, 30));
	field->loadDeco();
	field->setText(value);
	field->setHelpText(help);
	field->editHelpText = _("press ok to save");
	return field;
}

}

movora_Config::movora_Config()
	: eWindow(1)
{
	cresize(eSize(450, 420));
	valign();
	setText("Movora 0.51");
	// With a client height h, the buttons sit at h-65 and the 30-pixel status bar at h-30, so the
	// bar ends at the lower edge.
	int width = getClientSize().width(), height = getClientSize().height();

	lb_device = makeLabel(this, _("Enter the Device of your DVD-R:"), ePoint(20, 10), eSize(410, 25));
	tf_device = makeField(this, dvd_dev, _("device of DVD Writer"), ePoint(20, 40));
	lb_binpath = makeLabel(this, _("Enter path 2 growisofs & mkisofs:"), ePoint(20, 80), eSize(410, 25));
	tf_binpath = makeField(this, bin_path, _("Enter the directory of needed binary files"), ePoint(20, 110));
	lb_vplypath = makeLabel(this, _("Enter path 2 vobplay:"), ePoint(20, 150), eSize(310, 25));
	tf_vplypath = makeField(this, vply_path, _("Enter the directory of needed binary files"), ePoint(20, 180));
	lb_speed = makeLabel(this, _("Burnspeed :"), ePoint(20, 220), eSize(150, 25));

	speedlist = new eListBox<eListBoxEntryText>(this, 0, 1, eListBoxEntryText::getEntryHeight(), "eListBox");
	speedlist->loadDeco();
	speedlist->move(ePoint(140, 215));
	speedlist->resize(eSize(70, 45));
	speedlist->setHelpText(_("choose max burn speed with left/right"));
	speedlist->setFlags(eListBoxBase::flagLeftRight);
	// The list opens on the stored speed, so that saving the window for any
	// other change keeps it; an unknown value leaves the first row current.
	eListBoxEntryText *stored = 0;
	for (int i = 0; i < speedRowCount; i++)
	{
		eListBoxEntryText *row = new eListBoxEntryText(speedlist, speedRows[i].label,
		                                               const_cast<SpeedRow *>(&speedRows[i]), 0, speedRows[i].value);
		// An exact string match: a stored "8" selects " 8x", while "10" matches no row and leaves
		// " max" current.
		if (!stored && speed == speedRows[i].value)
			stored = row;
	}
	if (stored)
		speedlist->setCurrent(stored);
	CONNECT(speedlist->selchanged, SigC::slot(*this, &movora_Config::speedRowChanged));

	lb_moviepath = makeLabel(this, _("Enter path 2 iso files and dvd dirs:"), ePoint(20, 260), eSize(410, 25));
	tf_moviepath = makeField(this, moviepath, _("Directory where iso files and dvds are stored"), ePoint(20, 290));

	bt_save = makeColourButton(this, ePoint(30, height - 65), eSize(180, 30), "red", "Save and Close",
	                           _("Save changes and close this view"));
	CONNECT(bt_save->selected, SigC::slot(*this, &movora_Config::closeME));
	bt_extras = makeColourButton(this, ePoint(240, height - 65), eSize(180, 30), "green", "Extras Menu",
	                             _("show DVD Media extras"));
	CONNECT(bt_extras->selected, SigC::slot(*this, &movora_Config::showExtras));

	status = new eStatusBar(this, "eStatusBar");
	status->move(ePoint(20, height - 30));
	status->resize(eSize(width - 40, 30));

	setHelpID(82);
}

movora_Config::~movora_Config()
{
}

void movora_Config::speedRowChanged(eListBoxEntryText *)
{
	// Any move counts, even one back to the row the list opened on.
	speedChosen = true;
}

void movora_Config::saveChanges()
{
	bin_path = tf_binpath->getText();
	vply_path = tf_vplypath->getText();
	dvd_dev = tf_device->getText();
	eListBoxEntryText *row = speedlist->getCurrent();
	// The speed changes only when the viewer moved the list, or when the current row already holds
	// it. Example: with "10" stored and the list on " max" and never moved, speedChosen is false
	// and "10" differs from "0", so "10" is kept. After a move to " 4x", it becomes "4".
	if (row && (speedChosen || speed == static_cast<const SpeedRow *>(row->getKey())->value))
		speed = static_cast<const SpeedRow *>(row->getKey())->value;
	moviepath = tf_moviepath->getText();

	eDebug("%s", eString().sprintf("[movora] saved moviepath = %s", moviepath.c_str()).c_str());
	eDebug("%s", eString().sprintf("[movora] saved binpath   = %s", bin_path.c_str()).c_str());
	eDebug("%s", eString().sprintf("[movora] saved vplypath  = %s", vply_path.c_str()).c_str());
	eDebug("%s", eString().sprintf("[movora] saved dvddev    = %s", dvd_dev.c_str()).c_str());
	eDebug("%s", eString().sprintf("[movora] saved speed     = %s", speed.c_str()).c_str());

	// Every field is copied in first, so the store gets one consistent set.
	writeSettings();
}

void movora_Config::closeME()
{
	// Saved before the window is left, so this button always stores what the fields hold.
	saveChanges();
	reject();
}

void movora_Config::showExtras()
{
	hide();
	// Saved before the menu opens, because movora_Extras reads the device and the tools folder
	// from the store, not from the settings in use.
	saveChanges();
	if (access(dvd_dev.c_str(), F_OK) != 0)
	{
		eString text;
		text.sprintf("No DVD/CD drive found in %s !!!!", dvd_dev.c_str());
		showMessage(_(text.c_str()), _("No DVD/CD Drive found..."), eMessageBox::btOK);
	}
	else
	{
		movora_Extras extras;
		runModal(extras);
	}
	// Shown again whichever way the menu or the message ended.
	show();
}
