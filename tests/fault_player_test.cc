// The player crashing or killed by a signal: the screen, the remote
// control, the decoder, the volume and the watchdog all come back, the
// player's cache goes, and the main window works on.

#include <string.h>

#include <string>
#include <vector>

#include <decoder.h>
#include <devices.h>

#include "harness.h"

namespace
{
class PlayerFaultTest : public BoxTest
{
};

TEST_F(PlayerFaultTest, EverythingIsHandedBackWhateverEndedThePlayer)
{
	struct Case { const char *name; const char *end; };
	const std::vector<Case> cases = {
		{"segmentation fault", "kill -SEGV $$"},
		{"killed", "kill -KILL $$"},
		{"aborted", "kill -ABRT $$"},
		{"hung up", "kill -HUP $$"},
	};
	makeDvdFolder("/hdd/dvd/Film");
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		writeFile("/var/dvd/vobplay",
		          std::string("#!/bin/sh\nmkdir -p /tmp/dvdcss && : >/tmp/dvdcss/x\necho player ran >>$STBHOST_JOURNAL\n") +
		              c.end + "\n",
		          0755);
		eAVSwitch::getInstance()->volume = 17;
		decoderParameters pattern;
		for (size_t i = 0; i < sizeof pattern.data; ++i)
			pattern.data[i] = (unsigned char)(i * 5 + 1);
		Decoder::current = pattern;
		writeFile(kJournalPath, "");

		RunResult r = runMovora({"OK", "wait \"Movie List of\"", "OK", "wait \"Movie List of\"", "EXIT"});
		EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
		EXPECT_EQ(r.result, 0);
		// Played twice: the host stayed whole after the first.
		int first = journalIndex("player ran");
		EXPECT_GE(journalIndex("player ran", first + 1), 0);
		EXPECT_FALSE(exists("/tmp/dvdcss"));
		EXPECT_FALSE(eRCInput::getInstance()->islocked());
		EXPECT_FALSE(fbClass::getInstance()->islocked());
		EXPECT_EQ(Decoder::locked, 0);
		EXPECT_EQ(memcmp(&Decoder::parms, &pattern, sizeof pattern), 0);
		EXPECT_EQ(eAVSwitch::getInstance()->getVolume(), 17);
		EXPECT_TRUE(eStreamWatchdog::getInstance()->getNotifier()->isRunning());
		EXPECT_TRUE(exists("/hdd/dvd/Film/VIDEO_TS/VIDEO_TS.IFO"));
	}
}
}
