#include "optional_parts.h"

#include <map>

namespace
{
// Made on first use: the parts register themselves during start-up, in no
// order that one could rely on.
std::map<std::string, FrontEndMaker> &frontEnds()
{
	static std::map<std::string, FrontEndMaker> registered;
	return registered;
}

PictureEncoder &encoder()
{
	static PictureEncoder registered = nullptr;
	return registered;
}
}

OptionalPart::OptionalPart(const char *frontEnd, FrontEndMaker make)
{
	frontEnds()[frontEnd] = make;
}

OptionalPart::OptionalPart(PictureEncoder encode)
{
	encoder() = encode;
}

std::unique_ptr<ProgramFrontEnd> makeFrontEnd(const std::string &name)
{
	auto it = frontEnds().find(name);
	return it == frontEnds().end() ? nullptr : it->second();
}

bool hasFrontEnd(const std::string &name)
{
	return frontEnds().count(name) > 0;
}

PictureEncoder pictureEncoder()
{
	return encoder();
}
