#include "hostapp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <locale.h>

#include "adopted_children.h"
#include "devices.h"
#include "ebase.h"
#include "edebug.h"
#include "emessagebox.h"
#include "ewindow.h"
#include "journal.h"
#include "keynames.h"
#include "player_handover.h"

namespace
{

// Draws a widget and its shown children; `clip` is the screen rectangle
// its parent lets it draw into.
void drawWidget(eWidget *w, Screen &screen, const eRect &clip)
{
	ePoint at = w->getAbsolutePosition();
	eSize size = w->getSize();
	int x0 = std::max(clip.x, at.x), y0 = std::max(clip.y, at.y);
	int x1 = std::min(clip.x + clip.w, at.x + size.w), y1 = std::min(clip.y + clip.h, at.y + size.h);
	if (x1 <= x0 || y1 <= y0)
		return;
	eRect mine(x0, y0, x1 - x0, y1 - y0);
	gPainter painter(screen, at, mine);
	eRect all(0, 0, size.w, size.h);
	w->eraseBackground(&painter, all);
	w->redrawWidget(&painter, all);
	ePoint client = w->getAbsoluteClientPosition();
	eSize csize = w->getClientSize();
	int cx0 = std::max(x0, client.x), cy0 = std::max(y0, client.y);
	int cx1 = std::min(x1, client.x + csize.w), cy1 = std::min(y1, client.y + csize.h);
	if (cx1 <= cx0 || cy1 <= cy0)
		return;
	eRect inner(cx0, cy0, cx1 - cx0, cy1 - cy0);
	for (eWidget *child : w->getChildren())
		if (child->isShown())
			drawWidget(child, screen, inner);
}

// The application is made (and installs its hooks) when the host library
// is loaded, so that a window shown before anyone asks for it is already
// on its stack.
const HostApp *const madeAtLoad = HostApp::getInstance();

} // namespace

HostApp *HostApp::getInstance()
{
	// Never destroyed: widgets of plug-ins may outlive static destruction.
	static HostApp *app = new HostApp;
	return app;
}

HostApp::HostApp()
{
	eMainloop *loop = eMainloop::getInstance();
	loop->idleHook = [this] { return idle(); };
	loop->nextWakeHook = [this] { return nextWakeMs(); };
	eWidget::setApplication(this);
	fbClass::lockListener_ = [this](bool locked) { screenHandedOver(locked); };
	// A player that died without a word: a short message, which OK or EXIT
	// ends early, before the plug-in's list returns.
	PlayerHandover::getInstance()->onPlayerStopped = [](const std::string &line) {
		eMessageBox box(line, "Player", eMessageBox::btOK | eMessageBox::iconError, eMessageBox::btOK, 4);
		runModal(box);
	};
}

void HostApp::addFrontEnd(FrontEnd *frontEnd)
{
	frontEnds_.push_back(frontEnd);
	dirty_ = true;
}

void HostApp::removeFrontEnd(FrontEnd *frontEnd)
{
	frontEnds_.erase(std::remove(frontEnds_.begin(), frontEnds_.end(), frontEnd), frontEnds_.end());
}

void HostApp::screenHandedOver(bool toPlayer)
{
	playerHolds_ = toPlayer;
	// A front-end's hook may remove it.
	std::vector<FrontEnd *> told = frontEnds_;
	for (FrontEnd *f : told)
		if (toPlayer)
			f->handedOver();
		else
			f->handedBack();
	dirty_ = dirty_ || !toPlayer;
}

std::string HostApp::keyName(int key)
{
	return ::keyName(key);
}

int HostApp::keyFromName(const std::string &name)
{
	return ::keyFromName(name);
}

void HostApp::setCatalogue(const std::string &dir, const std::string &lang)
{
	if (!lang.empty())
		setenv("LANGUAGE", lang.c_str(), 1);
	setlocale(LC_ALL, "");
	// In the plain C locale gettext ignores LANGUAGE; take its UTF-8 twin.
	const char *messages = setlocale(LC_MESSAGES, 0);
	if (!messages || !strcmp(messages, "C") || !strcmp(messages, "POSIX"))
		setlocale(LC_MESSAGES, "C.UTF-8");
	bindtextdomain("stbhost", dir.c_str());
	bind_textdomain_codeset("stbhost", "UTF-8");
	textdomain("stbhost");
}

void HostApp::windowShown(eWindow *w)
{
	auto i = std::find(shown_.begin(), shown_.end(), w);
	if (i != shown_.end())
		shown_.erase(i);
	else
		Journal::addf("show \"%s\"", w->getText().c_str());
	shown_.push_back(w);
	invalidate();
}

void HostApp::windowHidden(eWindow *w)
{
	auto i = std::find(shown_.begin(), shown_.end(), w);
	if (i == shown_.end())
		return;
	shown_.erase(i);
	Journal::addf("hide \"%s\"", w->getText().c_str());
	invalidate();
}

eWindow *HostApp::activeWindow() const
{
	return shown_.empty() ? 0 : shown_.back();
}

void HostApp::deliverKey(int key)
{
	std::string name = keyName(key);
	if (eRCInput::getInstance()->islocked())
	{
		Journal::addf("key dropped %s", name.c_str());
		return;
	}
	Journal::addf("key %s", name.c_str());
	eWindow *w = activeWindow();
	if (!w)
	{
		eDebug("[host] key %s with no window shown; dropped", name.c_str());
		return;
	}
	w->event(eWidgetEvent(eWidgetEvent::keyDown, key));
}

Screen HostApp::render() const
{
	Screen screen;
	eRect all(0, 0, Screen::width, Screen::height);
	for (eWindow *w : shown_)
		drawWidget(w, screen, all);
	return screen;
}

void HostApp::setKeyScript(KeyScript *script)
{
	// The last step's report waits for a round that may never come.
	if (script_ && script_ != script)
	{
		script_->flushReport();
		script_->attach(0);
	}
	script_ = script;
	if (script_)
		script_->attach(this);
	// While the player holds the screen the script runs on the hand-over
	// thread. The GUI thread waits in the player's system() meanwhile, so
	// the script is that thread's alone between the two calls of onRunning.
	PlayerHandover *handover = PlayerHandover::getInstance();
	if (!script_)
	{
		handover->onRunning = nullptr;
		handover->setTickHook(nullptr);
		return;
	}
	handover->onRunning = [this](bool running) {
		script_->attach(running ? static_cast<KeyScriptTarget *>(&playerTarget_) : this);
	};
	handover->setTickHook([this] { return playerTarget_.tick(*script_); });
}

int HostApp::nextWakeMs() const
{
	if (redrawPending())
		return 0;
	return script_ ? script_->delayMs() : -1;
}

void HostApp::closeTopWindow()
{
	if (eWindow *w = activeWindow())
	{
		w->close(-1);
		w->hide();
	}
}

bool HostApp::redrawPending() const
{
	return dirty_ && !frontEnds_.empty() && !playerHolds_;
}

bool HostApp::idle()
{
	eDebugFlush();
	reapAdoptedChildren();
	bool did = false;
	if (script_)
		did = script_->step();
	if (redrawPending())
	{
		dirty_ = false;
		Screen screen = render();
		std::vector<FrontEnd *> told = frontEnds_;
		for (FrontEnd *f : told)
			f->redrawn(screen);
		did = true;
	}
	return did;
}
