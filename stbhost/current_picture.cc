#include "current_picture.h"

#include "hostapp.h"
#include "player_handover.h"
#include "screen_picture.h"

bool currentPicture(std::vector<uint32_t> &pixels, std::string *error, const Screen *gui)
{
	PlayerHandover *handover = PlayerHandover::getInstance();
	if (handover->active())
	{
		if (handover->copyPicture(pixels))
			return true;
		if (error)
			*error = "the player's frame buffer cannot be read";
		return false;
	}
	if (gui)
		return drawScreenPicture(*gui, pixels, error);
	HostApp *host = HostApp::getInstance();
	// F12 on a front-end's own thread as the player hands the screen back:
	// the GUI's windows are the GUI thread's alone.
	if (!host->onGuiThread())
	{
		if (error)
			*error = "the screen is passing between the player and the GUI";
		return false;
	}
	return drawScreenPicture(host->render(), pixels, error);
}
