#ifndef HOST_ESTRING_H
#define HOST_ESTRING_H

#include <string>

// The host's byte string. Every path, command line and text the plug-ins
// handle is one of these.
class eString : public std::string
{
public:
	eString() = default;
	eString(const char *s) : std::string(s ? s : "") {}
	eString(const std::string &s) : std::string(s) {}
	eString(std::string &&s) : std::string(std::move(s)) {}
	eString(const char *s, size_t n) : std::string(s, n) {}

	// Replaces the contents with the printf-style formatted text, at its
	// full length, and returns *this.
	eString &sprintf(const char *fmt, ...) __attribute__((format(printf, 2, 3)));

	// A copy with the ASCII letters upper-cased; other bytes unchanged.
	eString upper() const;
};

#endif
