#ifndef STBHOST_REQUEST_HEAD_H
#define STBHOST_REQUEST_HEAD_H

#include <stddef.h>

#include <string>

// How much of a request the web server takes from a client before any
// handler, token check included, sees it.
struct RequestLimits
{
	size_t requestLine = 4096;  // the first line, address included: else 414
	size_t head = 8192;         // request line and header lines together: else 431
	size_t headerLines = 64;    // else 431
	size_t body = 4096;         // Content-Length: else 413
};

// What the bytes a client has sent so far amount to.
struct RequestCheck
{
	enum State { Incomplete, Complete, Refused } state = Incomplete;
	size_t length = 0;    // Complete: the bytes of this one request (head and body)
	int status = 0;       // Refused: the HTTP status to answer with
	std::string message;  // Refused: why, for the client and the log
};

// Looks at the start of `bytes` (one request, perhaps followed by the
// next): Complete once its head and its whole body are there, Refused as
// soon as a limit is passed or the framing is unusable (a bad or negative
// Content-Length, a chunked body), Incomplete otherwise.
RequestCheck checkRequest(const std::string &bytes, const RequestLimits &limits);

#endif
