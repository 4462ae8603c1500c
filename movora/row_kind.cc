/*
 * Turns a RowKind into the pointer-sized key a list row stores, and back.
 */
#include "row_kind.h"

#include <cstdint>

void *rowKey(RowKind kind)
{
	return reinterpret_cast<void *>(static_cast<intptr_t>(kind));
}

RowKind rowKind(const eListBoxEntryText &row)
{
	return static_cast<RowKind>(reinterpret_cast<intptr_t>(row.getKey()));
}
