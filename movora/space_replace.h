#ifndef MOVORA_SPACE_REPLACE_H
#define MOVORA_SPACE_REPLACE_H

#include <estring.h>

// Escapes a value for one word of a /bin/sh command line: every byte the
// shell would interpret gets a backslash, a newline is put in single quotes
// (a backslashed newline would vanish). Bytes that are safe come back
// unchanged; an empty string stays empty. Writes the value and a newline to
// standard output, as the box's log expects.
eString space_replace(eString path);

#endif
