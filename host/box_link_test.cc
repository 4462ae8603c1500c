// A folder the box binds, named through a link (a checkout under a linked
// home): the programs built there know themselves by the linked path, so
// the box shows the folder there as well as at its resolved path, and
// never over the box's own folders.

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "box.h"
#include "harness.h"

namespace
{
class BoxLink : public BoxTest
{
};
}

TEST_F(BoxLink, AFolderNamedThroughALinkIsSeenAtThatPathToo)
{
	ASSERT_EQ(system("mkdir -p /tmp/home_real/me/checkout/build /hdd/real && "
	                 "echo plugin > /tmp/home_real/me/checkout/build/plugin.so && "
	                 "ln -s /tmp/home_real /tmp/home_link && ln -s /tmp/home_real/me /hdd/me_link"),
	          0);
	const struct
	{
		std::vector<std::string> binds;
		const char *path;  // as seen inside the box
		bool seen;
	} table[] = {
		// The checkout and its build folder, both through the link: the
		// host opens its plug-ins by the build folder's linked path.
		{{"/tmp/home_link/me/checkout", "/tmp/home_link/me/checkout/build"},
		 "/tmp/home_link/me/checkout/build/plugin.so", true},
		{{"/tmp/home_link/me/checkout/build"}, "/tmp/home_real/me/checkout/build/plugin.so", true},
		// A name with "..": only the resolved path.
		{{"/tmp/home_link/me/../me/checkout"}, "/tmp/home_link/me/../me/checkout/build/plugin.so", false},
		// Linked from inside the box's own /hdd: the box's /hdd stays its
		// own, with nothing of the PC's in it.
		{{"/hdd/me_link/checkout"}, "/hdd/me_link/checkout/build/plugin.so", false},
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.path);
		pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0)
		{
			BoxOptions options;
			options.binds = row.binds;
			std::string error;
			if (!enterBox(options, &error))
			{
				fprintf(stderr, "%s\n", error.c_str());
				_exit(10);
			}
			FILE *f = fopen(row.path, "r");
			char text[16] = {0};
			bool read = f && fgets(text, sizeof text, f) && std::string(text) == "plugin\n";
			// Whatever is bound is read-only.
			bool written = f && fopen((std::string(row.path) + ".new").c_str(), "w") != 0;
			_exit(written ? 12 : read ? 0 : 11);
		}
		int status = 0;
		ASSERT_EQ(waitpid(pid, &status, 0), pid);
		ASSERT_TRUE(WIFEXITED(status)) << status;
		EXPECT_EQ(WEXITSTATUS(status), row.seen ? 0 : 11);
	}
}
