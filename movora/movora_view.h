#ifndef MOVORA_MOVORA_VIEW_H
#define MOVORA_MOVORA_VIEW_H

#include <ebutton.h>
#include <elabel.h>
#include <elistbox.h>
#include <estatusbar.h>
#include <ewindow.h>

// The main window: the title list, four colour buttons and a status bar.
class movora_View : public eWindow
{
	eStatusBar *status;
	eButton *bt_red;
	eButton *bt_green;
	eButton *bt_blue;
	eButton *bt_yellow;
	eLabel *title;
	eListBox<eListBoxEntryText> *movielist;

public:
	movora_View();
	~movora_View() override;

	// Fills the settings in use from the store (defaults for missing keys,
	// the player folder by the receiver model), makes the title folder
	// when it is missing, logs what it loaded and writes all six back. It
	// works on the settings and the store only, not on the window.
	void loadSettings();
	// Empties the list and fills it from the drive and the title folder.
	void create_movielist();
	// OK on a row: hands the screen to the player with the row's target.
	void play(eListBoxEntryText *row);
	void delete_movie();   // red
	void copy();           // green
	void burn();           // yellow
	void config();         // blue
	// 1 when the tool exists in the tools folder; else a message and 0.
	int CheckBin(char *name);

	// For the jobs: the list and its current row.
	eListBox<eListBoxEntryText> *list() { return movielist; }

private:
	void showAgain();      // show the window with the focus on the list
};

// Hands decoder, volume, frame buffer, remote control and watchdog to the
// player, runs it in the foreground and takes everything back. Returns 0.
int runDVD(const char *player_folder, const char *target);

#endif
