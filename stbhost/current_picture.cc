#include "current_picture.h"

#include "hostapp.h"
#include "player_handover.h"
#include "snapshot.h"

bool currentPicture(std::vector<uint32_t> &pixels, std::string *error)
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
	return drawScreenPicture(HostApp::getInstance()->render(), pixels, error);
}
