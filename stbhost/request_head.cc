/*
 * Checks the bytes a client has sent so far in one pass over their lines. The request line's
 * length is checked first, then each header line up to the blank line, and the first limit passed
 * is refused; only Content-Length and Transfer-Encoding are read. The result is Complete with the
 * request's byte count, Refused with a status, or Incomplete so the server reads on.
 */
#include "request_head.h"

#include <string.h>
#include <strings.h>

namespace
{
RequestCheck refused(int status, const std::string &message)
{
	RequestCheck check;
	check.state = RequestCheck::Refused;
	check.status = status;
	check.message = message;
	return check;
}

std::string trimmed(const std::string &s)
{
	size_t b = s.find_first_not_of(" \t");
	if (b == std::string::npos)
		return std::string();
	// The trailing side also drops '\r', the leading side only spaces and tabs.
	return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}
}

RequestCheck checkRequest(const std::string &bytes, const RequestLimits &limits)
{
	size_t lineEnd = bytes.find('\n');
	// The length is measured even before a newline arrives, so an endless first line is refused
	// without waiting for it.
	if ((lineEnd == std::string::npos ? bytes.size() : lineEnd) > limits.requestLine)
		return refused(414, "the request line is too long (at most " + std::to_string(limits.requestLine) + " bytes)");

	// The head ends at the first empty line; lines end in CRLF or, leniently, LF.
	size_t lines = 0, at = 0, headEnd = std::string::npos;
	size_t contentLength = 0;
	bool hasLength = false;
	// Scanning stops once `at` passes the head limit, so a head without end is not read further.
	while (at < bytes.size() && at <= limits.head)
	{
		size_t end = bytes.find('\n', at);
		if (end == std::string::npos)
			break;
		std::string line = bytes.substr(at, end - at);
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		at = end + 1;
		if (line.empty())
		{
			headEnd = at;  // before any line, the server answers 400
			break;
		}
		// `lines` includes the request line, hence the + 1: with 64 allowed, the 66th line is
		// refused.
		if (++lines > limits.headerLines + 1)
			return refused(431, "too many header lines (at most " + std::to_string(limits.headerLines) + ")");
		size_t colon = line.find(':');
		// The request line is skipped, and so is any header line without a colon.
		if (lines == 1 || colon == std::string::npos)
			continue;
		std::string name = line.substr(0, colon), value = trimmed(line.substr(colon + 1));
		if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0)
			return refused(411, "the body needs a Content-Length");
		if (strcasecmp(name.c_str(), "Content-Length") == 0)
		{
			// Digits only: no sign, no spaces inside, and never a number
			// that wraps around.
			if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
				return refused(400, "the Content-Length is not a number");
			// More than 9 digits counts as too large without converting, so stoul never sees a
			// value that could overflow.
			size_t length = value.size() > 9 ? limits.body + 1 : (size_t)std::stoul(value);
			if (length > limits.body)
				return refused(413, "the body is too large (at most " + std::to_string(limits.body) + " bytes)");
			// Repeated Content-Lengths are accepted only when they are equal.
			if (hasLength && length != contentLength)
				return refused(400, "the request has two different Content-Lengths");
			contentLength = length;
			hasLength = true;
		}
	}
	if (headEnd == std::string::npos)
	{
		// Without a blank line yet, the request is refused only once more than `head` bytes have
		// come; otherwise it waits.
		if (at > limits.head || bytes.size() > limits.head)
			return refused(431, "the request's header is too large (at most " + std::to_string(limits.head) + " bytes)");
		return RequestCheck();
	}
	if (headEnd > limits.head)
		return refused(431, "the request's header is too large (at most " + std::to_string(limits.head) + " bytes)");
	RequestCheck check;
	// Any bytes past this belong to the next request. For example, a 100-byte head with
	// Content-Length 20 becomes Complete at 120 bytes, with length 120.
	if (bytes.size() >= headEnd + contentLength)
	{
		check.state = RequestCheck::Complete;
		check.length = headEnd + contentLength;
	}
	return check;
}
