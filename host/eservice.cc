/*
 * Implements service references, a base handler whose operations all report failure, and the
 * process-wide registry that maps a type id to one handler. The registry journals registrations
 * and plays, and routes play, addRef and removeRef to the handler registered under the reference's
 * type. It remembers which handler last played; stop goes to that handler and forgets it.
 */
#include "eservice.h"

#include <string.h>

#include "journal.h"

bool eServiceReference::operator==(const eServiceReference &o) const
{
	// descr is not compared, so references differing only in what the browser shows are equal; all
	// eight data ints are compared bytewise.
	return type == o.type && flags == o.flags && !memcmp(data, o.data, sizeof data) && path == o.path;
}

eServiceHandler::~eServiceHandler() {}
// Handlers override only the operations they support; the rest fail with -1 or a null service.
eService *eServiceHandler::createService(const eServiceReference &) { return 0; }
int eServiceHandler::play(const eServiceReference &, int) { return -1; }
int eServiceHandler::serviceCommand(int) { return -1; }
int eServiceHandler::getPMT() { return -1; }
int eServiceHandler::setPID(int) { return -1; }
int eServiceHandler::getSDT() { return -1; }
int eServiceHandler::getEIT() { return -1; }
int eServiceHandler::setAudioStream(int) { return -1; }
int eServiceHandler::getState() { return -1; }
int eServiceHandler::getAspectRatio() { return -1; }
int eServiceHandler::getErrorInfo() { return -1; }
int eServiceHandler::stop(int) { return -1; }
int eServiceHandler::getPosition(int) { return -1; }
int eServiceHandler::getInfo(int) { return -1; }
int eServiceHandler::enterDirectory(const eServiceReference &) { return -1; }
int eServiceHandler::leaveDirectory(const eServiceReference &) { return -1; }
int eServiceHandler::addRef(const eServiceReference &) { return -1; }
int eServiceHandler::removeRef(const eServiceReference &) { return -1; }

eServiceInterface *eServiceInterface::getInstance()
{
	// A function-local static gives one registry per process, built on first use.
	static eServiceInterface si;
	return &si;
}

int eServiceInterface::registerHandler(int id, eServiceHandler *handler)
{
	// A taken id is refused rather than replaced, so the first handler keeps it.
	if (!handler || handlers_.count(id))
		return -1;
	handlers_[id] = handler;
	Journal::addf("service register 0x%x", id);
	return 0;
}

int eServiceInterface::unregisterHandler(int id)
{
	auto it = handlers_.find(id);
	if (it == handlers_.end())
		return -1;
	// Unregistering the playing handler drops it, so stop cannot reach a handler that has left.
	if (playing_ == it->second)
		playing_ = 0;
	handlers_.erase(it);
	Journal::addf("service unregister 0x%x", id);
	return 0;
}

eServiceHandler *eServiceInterface::getServiceHandler(int id) const
{
	auto it = handlers_.find(id);
	return it == handlers_.end() ? 0 : it->second;
}

int eServiceInterface::play(const eServiceReference &ref)
{
	eServiceHandler *handler = getServiceHandler(ref.type);
	if (!handler)
		return -1;
	// Journaled before the handler runs, so the line appears even when play fails.
	Journal::add("service play " + ref.path);
	playing_ = handler;
	return handler->play(ref);
}

int eServiceInterface::stop()
{
	if (!playing_)
		return -1;
	eServiceHandler *handler = playing_;
	// Cleared before the call, so a second stop returns -1 whatever the handler's stop returned.
	playing_ = 0;
	return handler->stop();
}

int eServiceInterface::addRef(const eServiceReference &ref)
{
	eServiceHandler *handler = getServiceHandler(ref.type);
	return handler ? handler->addRef(ref) : -1;
}

int eServiceInterface::removeRef(const eServiceReference &ref)
{
	eServiceHandler *handler = getServiceHandler(ref.type);
	return handler ? handler->removeRef(ref) : -1;
}
