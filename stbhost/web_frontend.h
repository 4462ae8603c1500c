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
// The picture source and the key sink are replaceable, so that a player
// holding the frame buffer and the remote control can be shown and driven
// from the page while the GUI thread waits for it.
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

	// Called on the GUI thread when the keyboard asks for a picture (F12).
	std::function<void()> onSnapshot;

	// Gives the picture the page shows (720x576 RGB); called on the feed's
	// thread. The default draws the last screen the GUI thread handed over.
	void setPictureSource(PictureFeed::Source source);
	// Tells the feed the picture may have changed (any thread).
	void pictureChanged();
	// Where the page's presses go; called on the server's threads. The
	// default queues them for the GUI thread.
	void setKeySink(std::function<bool(RemoteInput)> sink);
	// The default sink: queue for the GUI thread; false when full.
	bool queueForGui(RemoteInput input);

private:
	struct Impl;
	std::unique_ptr<Impl> impl_;
};

#endif
