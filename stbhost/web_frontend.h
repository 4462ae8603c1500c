#ifndef STBHOST_WEB_FRONTEND_H
#define STBHOST_WEB_FRONTEND_H

#include <functional>
#include <memory>
#include <string>

#include "web_server.h"

// The host in a web browser: the web server (web_server.h) fed by the
// host. After every redraw the GUI thread hands a copy of the screen over;
// the picture feed draws it on its own thread. Presses from the page come
// through the key queue into the GUI thread: remote keys to
// HostApp::deliverKey, keyboard keys through the terminal's key map.
//
// While a player holds the frame buffer and the remote control, the
// picture (currentPicture) and the presses are the player's.
class WebFrontend
{
public:
	WebFrontend();
	~WebFrontend();  // stops

	// GUI thread: starts serving (see WebServer::Settings); false with the
	// reason. The page is read from `settings.pageDir`.
	bool start(const WebServer::Settings &settings, std::string *error);
	void stop();
	// The address to open, token included.
	std::string url() const;
	int port() const;

	// Called when the keyboard asks for a picture (F12): on the GUI thread,
	// or on a server thread while the player holds the screen.
	std::function<void()> onSnapshot;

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
