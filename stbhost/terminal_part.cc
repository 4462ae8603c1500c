// The terminal front-end, in a program built with ncurses.

#include "optional_parts.h"
#include "terminal_frontend.h"

namespace
{
OptionalPart terminal("terminal", []() -> std::unique_ptr<ProgramFrontEnd> {
	return std::unique_ptr<ProgramFrontEnd>(new TerminalFrontend);
});
}
