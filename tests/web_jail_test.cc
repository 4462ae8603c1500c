// The web page and the box: the page's token is on no command line and in
// no environment a program in the box can read, however the operator gave
// it, and the page is served to clients outside the box's network.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "jail.h"

namespace
{
class WebJail : public Jail
{
protected:
	pid_t host = -1;
	int port = -1;
	std::string url, log = "/tmp/jail-web.log";

	void TearDown() override
	{
		if (host > 0)
		{
			kill(host, SIGTERM);
			waitpid(host, 0, 0);
		}
		Jail::TearDown();
	}

	// Starts `stbhost --web 127.0.0.1:0 --box BOX ARGS` in the PC's folder,
	// with STBHOST_WEB_TOKEN set to `environment` when given, and reads
	// the address it prints first.
	bool startHost(const std::vector<std::string> &args, const char *environment, std::string *error)
	{
		std::vector<std::string> words = {STBHOST_PROGRAM, "--web", "127.0.0.1:0", "--box", kBox, "--log", log};
		words.insert(words.end(), args.begin(), args.end());
		int out[2];
		if (pipe(out) != 0)
			return false;
		host = fork();
		if (host == 0)
		{
			std::vector<char *> argv;
			for (std::string &w : words)
				argv.push_back(&w[0]);
			argv.push_back(nullptr);
			if (environment)
				setenv("STBHOST_WEB_TOKEN", environment, 1);
			int null = open("/dev/null", O_RDONLY);
			int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
			dup2(null, 0);
			dup2(out[1], 1);
			dup2(err, 2);
			if (chdir(kPc.c_str()) == 0)
				execv(argv[0], argv.data());
			_exit(127);
		}
		close(out[1]);
		char c;
		while (read(out[0], &c, 1) == 1 && c != '\n')
			url += c;
		close(out[0]);
		const std::string prefix = "http://127.0.0.1:";
		if (url.compare(0, prefix.size(), prefix) != 0)
		{
			*error = "the host printed '" + url + "'; its log:\n" + readFile(log);
			return false;
		}
		port = atoi(url.c_str() + prefix.size());
		return true;
	}

	std::string token() const
	{
		size_t at = url.find("?token=");
		return at == std::string::npos ? std::string() : url.substr(at + 7);
	}

	httplib::Client client() const
	{
		httplib::Client c("127.0.0.1", port);
		c.set_connection_timeout(5);
		c.set_read_timeout(10);
		return c;
	}

	// Waits (up to a limit only a hang reaches) for `done`.
	static bool waitFor(const std::function<bool()> &done)
	{
		for (int i = 0; i < 300; ++i, usleep(100000))
			if (done())
				return true;
		return false;
	}

	bool screenShows(const std::string &text)
	{
		httplib::Client c = client();
		return waitFor([&] {
			auto res = c.Get("/screen.txt", {{"X-Token", token()}});
			return res && res->status == 200 && res->body.find(text) != std::string::npos;
		});
	}

	bool press(const char *key)
	{
		auto res = client().Post("/key", {{"X-Token", token()}}, key, "text/plain");
		return res && res->status == 204;
	}
};
}

// However the operator gives the token, the probe, playing inside the box,
// finds it neither in any command line of the box's processes (the host
// is its process 1) nor in its own environment.
TEST_F(WebJail, TheTokenIsOnNoCommandLineAndInNoEnvironmentOfTheBox)
{
	const std::string file = "/tmp/jail-token";
	writeFile(file, "token-from-a-file-0123456789\nsecond line\n", 0600);
	struct Case
	{
		const char *how;
		std::vector<std::string> args;
		const char *environment;
		std::string token;  // "" where the host makes one
	};
	const Case cases[] = {
		{"--web-token", {"--web-token", "token-on-the-command-line-01"}, nullptr, "token-on-the-command-line-01"},
		{"--web-token-file", {"--web-token-file", file}, nullptr, "token-from-a-file-0123456789"},
		{"the environment", {}, "token-in-the-environment-0123", "token-in-the-environment-0123"},
		{"none given", {}, nullptr, ""},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.how);
		system(("rm -rf " + kBox).c_str());
		installTheProbe();
		url.clear();
		std::string error;
		ASSERT_TRUE(startHost(c.args, c.environment, &error)) << error;
		if (!c.token.empty())
		{
			EXPECT_EQ(token(), c.token);
		}
		ASSERT_GE(token().size(), 16u) << url;
		ASSERT_TRUE(screenShows("Plugins")) << readFile(log);
		ASSERT_TRUE(press("OK"));
		ASSERT_TRUE(screenShows("Movie List of")) << readFile(log);
		ASSERT_TRUE(press("OK"));
		ASSERT_TRUE(waitFor([&] { return readFile(kBox + kReport).find("done") != std::string::npos; }))
			<< readFile(log);
		std::string report = readFile(kBox + kReport);
		EXPECT_NE(report.find("process 1 stbhost"), std::string::npos) << report;
		EXPECT_NE(report.find("environment "), std::string::npos) << report;
		EXPECT_EQ(report.find(token()), std::string::npos) << "the probe found the token:\n" << report;
		kill(host, SIGTERM);
		waitpid(host, 0, 0);
		host = -1;
	}
}

// The page's socket is made before the host enters the box: a client
// outside the box (this test) reaches the page, whether the box's programs
// have a network of their own or not, and the port the host chose is the
// one it printed.
TEST_F(WebJail, ThePageIsServedToAClientOutsideTheBox)
{
	std::string error;
	ASSERT_TRUE(startHost({}, nullptr, &error)) << error;
	ASSERT_GT(port, 0) << url;
	ASSERT_TRUE(screenShows("Plugins")) << readFile(log);
	auto page = client().Get(("/?token=" + token()).c_str());
	ASSERT_TRUE(page);
	EXPECT_EQ(page->status, 200);
	EXPECT_NE(page->body.find("<html"), std::string::npos);
}
