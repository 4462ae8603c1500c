#ifndef MOVORA_ROW_KIND_H
#define MOVORA_ROW_KIND_H

#include <elistbox.h>

// What a row of the movie list stands for. The value is the row's key, as
// the plug-in has always stored it (0, 1, 2).
enum class RowKind
{
	DvdFolder = 0,
	IsoImage = 1,
	Drive = 2,
};

// The key that marks a new row as being of `kind`.
void *rowKey(RowKind kind);

// The kind of a movie-list row, read from its key.
RowKind rowKind(const eListBoxEntryText &row);

#endif
