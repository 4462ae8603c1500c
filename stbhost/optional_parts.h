#ifndef STBHOST_OPTIONAL_PARTS_H
#define STBHOST_OPTIONAL_PARTS_H

#include <memory>
#include <string>

#include "host_options.h"
#include "hostapp.h"

// The parts of the host program that a build may lack, because a library
// was not found: the terminal (ncurses), the web page (libmicrohttpd) and
// the pictures (FreeType, libpng). Each registers itself from a file of
// its own (*_part.cc), which the build adds to the program only where its
// libraries are; the program asks for them by name and says what it lacks.

// What the program hands a front-end as it starts it.
struct FrontEndSettings
{
	HostOptions options;
	std::string pageDir;  // the web page's files
};

// A front-end the program starts and stops.
class ProgramFrontEnd : public FrontEnd
{
public:
	// GUI thread: takes the screen and the keys (registering itself with
	// HostApp); false with the reason.
	virtual bool start(const FrontEndSettings &settings, std::string *error) = 0;
	virtual void stop() = 0;
	// The line to print on standard output once it has started (the
	// page's address), or "".
	virtual std::string announcement() const { return std::string(); }
	// Whether F12 may write a new picture file of its own into the caller's
	// folder (the terminal's viewer sits at the PC; the page's saves it in
	// the browser).
	virtual bool writesPicturesOnThePc() const { return true; }
};

using FrontEndMaker = std::unique_ptr<ProgramFrontEnd> (*)();
// What the TV shows now, encoded as a PNG; false with the reason.
using PictureEncoder = bool (*)(std::string *png, std::string *error);

// One of these, made at start-up in a part's own file, registers it.
struct OptionalPart
{
	OptionalPart(const char *frontEnd, FrontEndMaker make);
	explicit OptionalPart(PictureEncoder encode);
};

// A new front-end of that name ("terminal", "web"), or null when this build
// has none.
std::unique_ptr<ProgramFrontEnd> makeFrontEnd(const std::string &name);
bool hasFrontEnd(const std::string &name);
// Null when this build makes no pictures.
PictureEncoder pictureEncoder();

#endif
