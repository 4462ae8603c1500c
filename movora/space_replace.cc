#include "space_replace.h"

#include <stdio.h>

namespace
{
// Bytes that no shell gives a meaning to inside a word.
bool isSafe(unsigned char c)
{
	if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
		return true;
	switch (c)
	{
	case '_': case '.': case '/': case ',': case '+': case '-':
	case '=': case '@': case '%': case '^':
		return true;
	default:
		return false;
	}
}
}

eString space_replace(eString path)
{
	fwrite(path.data(), 1, path.size(), stdout);
	fputc('\n', stdout);

	eString result;
	const size_t length = path.size();
	result.reserve(length * 2);
	for (size_t i = 0; i < length; ++i)
	{
		const unsigned char c = path[i];
		if (c == '\n')
			result += "'\n'";  // a backslash before a newline would drop it
		else
		{
			if (!isSafe(c))
				result += '\\';
			result += (char)c;
		}
	}
	return result;
}
