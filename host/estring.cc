/*
 * Formats printf-style text into the string, trying a 256-byte stack buffer before a heap buffer
 * of the exact length, and makes upper-cased ASCII copies.
 */
#include "estring.h"

#include <cstdarg>
#include <cstdio>

eString &eString::sprintf(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	// The first vsnprintf uses up ap, so a copy is kept for the second pass that runs when the
	// text is too long.
	va_list again;
	va_copy(again, ap);
	char small[256];
	int n = vsnprintf(small, sizeof small, fmt, ap);
	va_end(ap);
	// A negative return is a formatting error and leaves the string empty.
	if (n < 0)
		clear();
	else if ((size_t)n < sizeof small)
		assign(small, n);
	else
	{
		// Too long for the stack buffer: format again at the full length.
		std::string big((size_t)n + 1, '\0');
		vsnprintf(&big[0], big.size(), fmt, again);
		big.resize(n);
		assign(std::move(big));
	}
	va_end(again);
	return *this;
}

eString eString::upper() const
{
	eString r(*this);
	for (char &c : r)
		if (c >= 'a' && c <= 'z')
			c = c - 'a' + 'A';
	return r;
}
