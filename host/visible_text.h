#ifndef HOST_VISIBLE_TEXT_H
#define HOST_VISIBLE_TEXT_H

#include <string>

// Text from a disc, a file name or a field made safe for a terminal: every
// C0 control and DEL becomes its caret form (ESC "^[", BEL "^G", DEL "^?"),
// and every C1 control, as a UTF-8 character or as a stray byte, the caret
// form of its 7-bit equivalent (CSI U+009B "^[["), so that no escape
// sequence reaches the operator's terminal and what was there still shows.
// With `keepLineBreaks`, "\n" stays (for a screen of several lines). All
// other bytes stay as they are; the result is unchanged by a second pass.
std::string visibleText(const std::string &text, bool keepLineBreaks = false);

#endif
