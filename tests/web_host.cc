/*
 * Runs the host program as a child process for tests that reach it over HTTP on loopback. start
 * forks a shell that execs the host, reads the address from the first line of its standard output
 * through a pipe, and takes the port from it. client, waitForScreen and log use the port, token
 * and log path that start stored, so they need a successful start first. wait reaps the child and
 * clears pid_.
 */
#include "web_host.h"

#include <cstdio>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{
double secondsSince(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}

bool WebHost::start(const std::string &token, const std::vector<std::string> &args, std::string *error)
{
	token_ = token;
	logPath_ = "/tmp/webhost.log";
	// With exec the shell is replaced by the host, so pid_ is the host's own process, whose memory
	// and signals the tests reach.
	std::string command = std::string("exec ") + STBHOST_PROGRAM + " --web 127.0.0.1:0 --web-token " + token;
	for (const std::string &a : args)
		command += " " + a;
	// The log file, and stderr before it opens, in one file: both append,
	// so neither writes over the other's lines.
	std::remove(logPath_.c_str());
	command += " --log " + logPath_ + " </dev/null 2>>" + logPath_;
	int out[2];
	if (pipe(out) != 0)
	{
		*error = "no pipe";
		return false;
	}
	pid_ = fork();
	if (pid_ == 0)
	{
		dup2(out[1], 1);
		close(out[0]);
		close(out[1]);
		execl("/bin/sh", "sh", "-c", command.c_str(), (char *)0);
		_exit(127);
	}
	// Closing the parent's write end lets the read below end at end of file if the host exits
	// without printing.
	close(out[1]);
	// The first line is the address; the host may print more later.
	std::string line;
	char c;
	while (read(out[0], &c, 1) == 1 && c != '\n')
		line += c;
	close(out[0]);
	url_ = line;
	std::string prefix = "http://127.0.0.1:";
	if (line.compare(0, prefix.size(), prefix) != 0 || line.find("/?token=" + token) == std::string::npos)
	{
		*error = "the host printed '" + line + "', not its address; its log:\n" + log();
		return false;
	}
	port_ = atoi(line.c_str() + prefix.size());
	return port_ > 0;
}

WebHost::~WebHost()
{
	// wait(0) checks once without sleeping; a host still running gets SIGTERM and is then reaped.
	if (pid_ > 0 && wait(0) < 0)
	{
		kill(pid_, SIGTERM);
		waitpid(pid_, 0, 0);
	}
}

httplib::Client WebHost::client() const
{
	httplib::Client c("127.0.0.1", port_);
	c.set_connection_timeout(5);
	c.set_read_timeout(10);
	return c;
}

int WebHost::wait(double seconds)
{
	if (pid_ <= 0)
		return -1;
	auto start = std::chrono::steady_clock::now();
	for (;;)
	{
		int status;
		if (waitpid(pid_, &status, WNOHANG) == pid_)
		{
			pid_ = -1;
			return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		}
		if (secondsSince(start) >= seconds)
			return -1;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
}

std::string WebHost::log() const
{
	std::ifstream in(logPath_);
	std::stringstream all;
	all << in.rdbuf();
	return all.str();
}

bool WebHost::waitForScreen(const std::string &text, double seconds, std::string *last)
{
	auto start = std::chrono::steady_clock::now();
	httplib::Client c = client();
	httplib::Headers headers = {{"X-Token", token_}};
	// do-while sends at least one request, even when seconds is zero.
	do
	{
		auto res = c.Get("/screen.txt", headers);
		if (res && res->status == 200)
		{
			if (last)
				*last = res->body;
			if (res->body.find(text) != std::string::npos)
				return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
	} while (secondsSince(start) < seconds);
	return false;
}
