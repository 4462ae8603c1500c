#include <gtest/gtest.h>

#include <dlfcn.h>

#include "einit.h"
#include "harness.h"

namespace
{
class PluginLog : public BoxTest
{
};
}

// Each plug-in carries an empty eDebug of its own; the host's must take
// its place, or the plug-in's lines are lost.
TEST_F(PluginLog, PluginLinesReachTheHostsLog)
{
	RunResult run = runMovora({"EXIT"});
	EXPECT_EQ(run.result, 0);
	EXPECT_GE(journalIndex("debug [movora] loaded moviepath = /hdd/dvd"), 0);
}

TEST_F(PluginLog, StartUpLibraryLinesReachTheHostsLog)
{
	void *handle = dlopen(DISCWATCH_PLUGIN, RTLD_NOW | RTLD_GLOBAL);
	ASSERT_TRUE(handle) << dlerror();
	int level = eInit::getRunlevel();
	eInit::setRunlevel(47);
	eInit::setRunlevel(level);
	dlclose(handle);
	// Logged by the library's own start-up object.
	int started = journalIndex("debug + (47) eDiscWatchPlugin");
	EXPECT_GE(started, 0);
	EXPECT_GT(journalIndex("debug - (47) eDiscWatchPlugin"), started);
}
