#ifndef DISCWATCH_EDISCWATCH_H
#define DISCWATCH_EDISCWATCH_H

#include <eservice.h>

// The file browser's handler of DVD images (*.iso in any letter case) and
// DVD folders (offered through their VIDEO_TS.IFO): it adds a playable
// entry for each while the browser lists a folder, and plays an entry by
// handing the remote control, frame buffer and LCD to the player's wrapper
// script /var/dvd/vobplay.sh. Registered under the type id 0xFFF for its
// whole life, unless another handler holds that id already.
class eDiscWatch : public eServiceHandler
{
	bool registered;  // whether the id is ours to give up

public:
	enum { ID = 0xFFF };

	eDiscWatch();
	~eDiscWatch() override;

	// Offered every listed file; adds a reference for images and IFO files.
	void addFile(void *cookie, const eString &fileName);

	// Runs the wrapper in the foreground with the image, or the folder
	// holding the IFO file ("/" kept at its end), as one argument. -1 when
	// the path is empty or cannot be stat'ed (nothing locked); else 0.
	int play(const eServiceReference &ref, int workaround = 0) override;
	// Nothing plays after play() returns: logs and returns 0.
	int stop(int workaround = 0) override;
	// Forwarded to the file handler.
	int addRef(const eServiceReference &ref) override;
	int removeRef(const eServiceReference &ref) override;
};

#endif
