#ifndef STBHOST_WEB_FRONTEND_H
#define STBHOST_WEB_FRONTEND_H

#include <functional>
#include <memory>
#include <string>

#include "optional_parts.h"
#include "web_server.h"

// The host in a web browser: the web server (web_server.h) fed by the
// host. After every redraw the GUI thread hands a copy of the screen over;
// the picture feed draws it on its own thread. Presses from the page come
// through the key queue into the GUI thread: remote keys to
// HostApp::deliverKey, keyboard keys through the terminal's key map.
//
// While a player holds the frame buffer and the remote control, the
// picture (currentPicture) and the presses are the player's.
class WebFrontend : public ProgramFrontEnd
{
public:
	WebFrontend();
	~WebFrontend();  // stops

	// GUI thread: starts serving on the socket the program opened for
	// --web's address before it entered the box (else on one it opens
	// now) with the token it was given (else a random one); false with the
	// reason. The page is read from `settings.pageDir`.
	bool start(const FrontEndSettings &settings, std::string *error) override;
	void stop() override;
	void redrawn(const Screen &screen) override;
	void handedOver() override;
	void handedBack() override;
	std::string announcement() const override;  // the address
	bool writesPicturesOnThePc() const override { return false; }
	// The address to open, token included.
	std::string url() const;
	int port() const;


	// While a player holds the remote control (fbClass is locked) the
	// page's presses go to this sink instead, on the server's threads.
	// start() sets it to the player's remote-control device (through
	// carryKeyToPlayer); unset, presses are refused as Busy.
	void setPlayerKeySink(std::function<PressResult(RemoteInput)> sink);
	// Tells the feed the picture may have changed (any thread).
	void pictureChanged();

private:
	struct Impl;
	std::unique_ptr<Impl> impl_;
};

#endif
