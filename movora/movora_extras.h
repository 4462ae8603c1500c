#ifndef MOVORA_MOVORA_EXTRAS_H
#define MOVORA_MOVORA_EXTRAS_H

#include <esetupwindow.h>

// The media tools menu: mount, unmount, erase, media information, eject.
class movora_Extras : public eSetupWindow
{
	eString device;
	eString toolsdir;

public:
	movora_Extras();
	~movora_Extras() override;

	void mountDrive();
	void unmountDrive();
	void eraseMedia();
	void mediaInfo();
	void ejectMedia();
	// 1 when the tool exists in the menu's tools folder; else a message and 0.
	int CheckBin(char *name);
};

#endif
