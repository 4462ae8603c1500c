/*
 * Builds and runs the main window of the plug-in. The constructor loads the settings, settles
 * interrupted copies, and then lays out the caption, the movie list, four colour buttons and a
 * status bar. OK on a row and the buttons go to play, delete_movie, copy, burn and config. config
 * hides the window, runs the config dialog modally, refills the list and shows the window again
 * with the focus on the list.
 */
#include "movora_view.h"

#include <i18n.h>
#include <plugin.h>

#include "colour_button.h"
#include "modal.h"
#include "movora_config.h"
#include "copy_record.h"
#include "settings.h"


movora_View::movora_View() : eWindow(1)
{
	setText("Movora 0.51");
	cresize(eSize(580, 440));
	valign();

	// The settings are globals that outlive one start, so they must be loaded first. Otherwise the
	// caption and the list below would use whatever moviepath held before.
	loadSettings();
	// A copy cut short by the host's end is told before the list shows it.
	settleInterruptedCopies(moviepath);

	title = new eLabel(this, 0, 0, "eLabel");
	eString caption;
	caption.sprintf("Movie List of %s ..", moviepath.c_str());
	title->setText(caption);
	title->move(ePoint(10, 5));
	title->resize(eSize(560, 25));

	movielist = new eListBox<eListBoxEntryText>(this);
	movielist->loadDeco();
	movielist->move(ePoint(10, 35));
	movielist->resize(eSize(560, 315));
	create_movielist();
	movielist->setHelpText(_("move up/down to select Movie and press OK to play"));
	CONNECT(movielist->selected, SigC::slot(*this, &movora_View::play));

	// With a client height h, the 35-high buttons run from h-85 to h-50, and the status bar starts
	// at h-45, leaving a 5-pixel gap.
	const int buttonY = getClientSize().height() - 85;
	bt_red = makeColourButton(this, ePoint(10, buttonY), eSize(125, 35), "red", "Delete",
	                          _("delete movie or iso from drive"));
	CONNECT(bt_red->selected, SigC::slot(*this, &movora_View::delete_movie));
	bt_green = makeColourButton(this, ePoint(155, buttonY), eSize(125, 35), "green", "Copy DVD", "Copy DVD 2 HDD");
	CONNECT(bt_green->selected, SigC::slot(*this, &movora_View::copy));
	bt_yellow = makeColourButton(this, ePoint(300, buttonY), eSize(125, 35), "yellow", "Burn DVD",
	                             _("Burn as Movie-DVD"));
	CONNECT(bt_yellow->selected, SigC::slot(*this, &movora_View::burn));
	bt_blue = makeColourButton(this, ePoint(445, buttonY), eSize(125, 35), "blue", "Config", _("Enter Config Menu"));
	CONNECT(bt_blue->selected, SigC::slot(*this, &movora_View::config));

	status = new eStatusBar(this, "eStatusBar");
	status->move(ePoint(10, getClientSize().height() - 45));
	status->resize(eSize(getClientSize().width() - 20, 40));

	setHelpID(82);
	setFocus(movielist);
}

movora_View::~movora_View()
{
}

void movora_View::showAgain()
{
	show();
	setFocus(movielist);
}

void movora_View::config()
{
	hide();
	movora_Config window;
	runModal(window);
	// The dialog may have changed the title folder or the drive, so the list is rebuilt before the
	// window comes back.
	create_movielist();
	showAgain();
}

extern "C" int plugin_exec(PluginParam *)
{
	// The window lives on the stack for the whole modal run, and 0 is returned however it ended.
	movora_View view;
	runModal(view);
	return 0;
}
