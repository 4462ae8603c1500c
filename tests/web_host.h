#ifndef TESTS_WEB_HOST_H
#define TESTS_WEB_HOST_H

// The host program serving its page (stbhost --web) in a box of its own,
// for the tests that talk to it over HTTP on 127.0.0.1.

#include <sys/types.h>

#include <string>
#include <vector>

#include <httplib.h>

class WebHost
{
public:
	// Starts `stbhost --web 127.0.0.1:0 --web-token TOKEN ARGS` (its log in
	// /tmp/webhost.log) and reads the address it prints; false with the
	// reason and the log when it does not come up.
	bool start(const std::string &token, const std::vector<std::string> &args, std::string *error);
	~WebHost();  // ends the host if it still runs

	// The first line the host printed, and the port in it.
	const std::string &url() const { return url_; }
	int port() const { return port_; }
	// The host program's process (for its memory), or -1.
	pid_t pid() const { return pid_; }
	// A client for the host, with short timeouts.
	httplib::Client client() const;

	// Waits up to `seconds` for the host to end; its exit code, or -1.
	int wait(double seconds);
	// Its log (standard error) so far.
	std::string log() const;
	// Polls GET /screen.txt (with the token) until it holds `text`.
	bool waitForScreen(const std::string &text, double seconds, std::string *last = 0);

private:
	pid_t pid_ = -1;
	std::string url_, token_, logPath_;
	int port_ = -1;
};

#endif
