// The web page's front-end, in a program built with libmicrohttpd, FreeType
// and libpng.

#include "optional_parts.h"
#include "web_frontend.h"

namespace
{
OptionalPart web("web", []() -> std::unique_ptr<ProgramFrontEnd> {
	return std::unique_ptr<ProgramFrontEnd>(new WebFrontend);
});
}
