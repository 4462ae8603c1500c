#include "edebug.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "journal.h"

namespace
{
// One log line: to stderr and to the journal, without its trailing newlines.
void logLine(const char *kind, const char *fmt, va_list ap)
{
	char *text = 0;
	if (vasprintf(&text, fmt, ap) < 0)
		return;
	std::string line(text);
	free(text);
	while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
		line.pop_back();
	fprintf(stderr, "[stbhost] %s%s\n", *kind == 'f' ? "FATAL: " : "", line.c_str());
	Journal::add(std::string(kind) + " " + line);
}
}

void eDebug(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	logLine("debug", fmt, ap);
	va_end(ap);
}

void eFatal(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	logLine("fatal", fmt, ap);
	va_end(ap);
}
