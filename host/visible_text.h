#ifndef HOST_VISIBLE_TEXT_H
#define HOST_VISIBLE_TEXT_H

#include <string>

// Text from a disc, a file name or a field made safe for a terminal: every
// C0 control and DEL becomes its caret form (ESC "^[", BEL "^G", DEL "^?"),
// and every C1 control, as a UTF-8 character or as a stray byte, the caret
// form of its 7-bit equivalent (CSI U+009B "^[["), so that no escape
// sequence reaches the operator's terminal and what was there still shows.
// Characters are read with the box's one UTF-8 decoder (decodeUtf8): an
// overlong form, such as E0 80 9B for ESC, is no character, and its bytes
// are judged one by one. With `keepLineBreaks`, "\n" stays (for a screen
// of several lines). All other bytes stay as they are; the result is
// unchanged by a second pass. A plain ASCII text is returned untouched
// after one look at its bytes (moved, when given as a temporary).
std::string visibleText(std::string text, bool keepLineBreaks = false);

#endif
