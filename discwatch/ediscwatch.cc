/*
 * Offers ISO images and DVD folders found by the file browser as services and plays them through
 * an external script. The constructor registers the handler under ID and connects addFile to the
 * file handler's fileFound signal. addFile turns matching names into references, which play later
 * receives. play blocks while the script runs, holding the remote input, frame buffer and any LCD
 * locked until it returns. Reference counting is passed on to the file handler.
 */
#include "ediscwatch.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <devices.h>
#include <edebug.h>
#include <eservicefile.h>

namespace
{
bool endsWith(const eString &text, const char *suffix)
{
	size_t n = strlen(suffix);
	return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool endsWithAnyCase(const eString &text, const char *upperSuffix)
{
	return endsWith(text.upper(), upperSuffix);
}

// The text for the inside of double quotes in a /bin/sh command line: the
// four bytes the shell interprets there get a backslash, so the text stays
// one literal word.
eString quoteInner(const eString &text)
{
	eString out;
	for (char c : text)
	{
		if (c == '"' || c == '`' || c == '$' || c == '\\')
			out += '\\';
		out += c;
	}
	return out;
}
}

eDiscWatch::eDiscWatch()
	: eServiceHandler(ID), registered(false)
{
	// A refused registration is fatal, and registered stays false so that the destructor leaves
	// the id alone.
	if (eServiceInterface::getInstance()->registerHandler(id, this) < 0)
		eFatal("couldn't register eDiscWatch %d", id);
	else
		registered = true;
	CONNECT(eServiceFileHandler::getInstance()->fileFound, SigC::slot(*this, &eDiscWatch::addFile));
	eDebug("eDiscWatch registered");
}

eDiscWatch::~eDiscWatch()
{
	// A refused registration leaves the id to its holder, who keeps it.
	if (registered)
		eServiceInterface::getInstance()->unregisterHandler(id);
}

void eDiscWatch::addFile(void *cookie, const eString &fileName)
{
	eDebug("add file: %s ??", fileName.c_str());
	if (endsWith(fileName, "epg.dat"))
		return;

	eServiceReference ref;
	ref.type = ID;
	ref.flags = 0;
	ref.path = fileName;
	// .ISO matches in any case. The entry is described by its file name, or by the whole path when
	// there is no slash.
	if (endsWithAnyCase(fileName, ".ISO"))
	{
		size_t slash = fileName.rfind('/');
		ref.descr = slash == eString::npos ? fileName : eString(fileName.substr(slash + 1));
	}
	else if (endsWithAnyCase(fileName, "VIDEO_TS.IFO"))
		ref.descr = "Play dvd";
	else
		return;

	eServiceFileHandler::getInstance()->addReference(cookie, ref);
	eDebug("Add file: %s", fileName.c_str());
}

int eDiscWatch::play(const eServiceReference &ref, int)
{
	if (ref.path.empty())
		return -1;
	struct stat64 info;
	if (stat64(ref.path.c_str(), &info) != 0)
	{
		eDebug("file %s not exist.. don't play", ref.path.c_str());
		return -1;
	}

	eString target = ref.path;
	size_t slash = target.rfind('/');
	eString folder = slash == eString::npos ? eString() : eString(target.substr(0, slash + 1));
	// A VIDEO_TS.IFO entry plays its folder. For example, /media/dvd/VIDEO_TS/VIDEO_TS.IFO becomes
	// /media/dvd/VIDEO_TS/, trailing slash kept.
	if (endsWithAnyCase(target, "VIDEO_TS.IFO"))
		target = folder;

	eDebug("Play dvd %s\n", ref.path.c_str());

	// These are locked in this order and unlocked in reverse once system returns.
	eRCInput::getInstance()->lock();
	fbClass::getInstance()->lock();
	if (eSystemInfo::getInstance()->hasLCD())
		eDBoxLCD::getInstance()->lock();

	eString command;
	// quoteInner keeps a path containing quotes, $ or backticks as one argument to the script.
	command.sprintf("/var/dvd/vobplay.sh \"%s\"", quoteInner(target).c_str());
	if (system(command.c_str()) == -1)
		eDebug("'%s' failed. %s\n", command.c_str(), strerror(errno));

	if (eSystemInfo::getInstance()->hasLCD())
		eDBoxLCD::getInstance()->unlock();
	fbClass::getInstance()->unlock();
	eRCInput::getInstance()->unlock();
	// This returns 0 even when the script could not be started; only an empty or missing path
	// gives -1.
	return 0;
}

int eDiscWatch::stop(int)
{
	eDebug("Stop file\n");
	return 0;
}

int eDiscWatch::addRef(const eServiceReference &ref)
{
	return eServiceFileHandler::getInstance()->addRef(ref);
}

int eDiscWatch::removeRef(const eServiceReference &ref)
{
	return eServiceFileHandler::getInstance()->removeRef(ref);
}
