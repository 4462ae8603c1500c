// The player crashing or killed by a signal: the screen, the remote
// control, the decoder, the volume and the watchdog all come back, the
// player's cache goes, and the main window works on. A player that tries to
// shrink or replace the box's devices under the host's mappings: the host
// lives, and the next film has whole devices again.

#include <string.h>

#include <string>
#include <vector>

#include <decoder.h>
#include <devices.h>

#include "harness.h"
#include "listening_card.h"

namespace
{
class PlayerFaultTest : public BoxTest
{
};

TEST_F(PlayerFaultTest, EverythingIsHandedBackWhateverEndedThePlayer)
{
	// A stand-in that dies of the signal tells nothing itself: the host
	// does, with the signal's name.
	struct Case { const char *name; const char *end; const char *told; };
	const std::vector<Case> cases = {
		{"segmentation fault", "kill -SEGV $$", "The player stopped: Segmentation fault"},
		{"killed", "kill -KILL $$", "The player stopped: Killed"},
		{"aborted", "kill -ABRT $$", "The player stopped: Aborted"},
		{"hung up", "kill -HUP $$", "The player stopped: Hangup"},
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

		const std::string told = std::string("wait \"") + c.told + "\"";
		RunResult r = runMovora({"OK", told, "EXIT", "wait \"Movie List of\"", "OK", told, "EXIT",
		                         "wait \"Movie List of\"", "EXIT"});
		EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
		EXPECT_EQ(r.result, 0);
		// Played twice: the host stayed whole after the first.
		int first = journalIndex("player ran");
		EXPECT_GE(journalIndex("player ran", first + 1), 0);
		EXPECT_GE(journalIndex(std::string("[host] ") + c.told), first);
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

TEST_F(PlayerFaultTest, APlayerKilledWithoutAWordIsToldByTheHostAndTheNextFilmPlays)
{
	makeDvdFolder("/hdd/dvd/Film");
	// The first film kills itself with SIGKILL, as kill -9 from outside
	// would; the second plays and ends well.
	writeFile("/var/dvd/vobplay",
	          "#!/bin/sh\nif [ ! -e /tmp/killed-once ]; then : >/tmp/killed-once; kill -KILL $$; fi\n"
	          "echo player ran well >>$STBHOST_JOURNAL\n",
	          0755);
	unlink("/tmp/killed-once");
	writeFile(kJournalPath, "");
	RunResult r = runMovora({"OK", "wait \"The player stopped: Killed\"", "EXIT", "wait \"Movie List of\"", "OK",
	                         "wait \"Movie List of\"", "EXIT"});
	unlink("/tmp/killed-once");
	EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
	const int told = journalIndex("messagebox \"Player\" \"The player stopped: Killed\"");
	ASSERT_GE(told, 0) << "the viewer was not told";
	EXPECT_GE(journalIndex("[host] The player stopped: Killed"), 0) << "not logged";
	// Told once both devices were back and before the plug-in's list came
	// back, and only for the film that died.
	const int handedBack = journalIndex("unlock rc");
	EXPECT_LT(handedBack, told);
	EXPECT_LT(told, journalIndex("show \"", told + 1));
	EXPECT_GE(journalIndex("player ran well", told), 0) << "the next film did not play";
	EXPECT_EQ(journalIndex("messagebox", told + 1), -1) << "the film that ended well was told about";
}

TEST_F(PlayerFaultTest, APlayerCannotBreakTheDevicesUnderTheHost)
{
	struct Case
	{
		const char *name, *damage, *remadeFirst, *remadeToo;
	};
	// Each first film tries to shrink and grow both devices and shows a new
	// picture (so the host copies the frame buffer after the attempt), then
	// damages the paths.
	const std::vector<Case> cases = {
		{"a FIFO and a file", "rm -f /dev/dsp0 && mkfifo /dev/dsp0\nrm -f /dev/fb0 && echo junk >/dev/fb0\n",
		 "[host] the sound device was made anew: /dev/dsp0 is not a sound device",
		 "[host] the frame buffer was made anew: /dev/fb0 is not a frame buffer"},
		// The frame buffer's link to the sound device's descriptor: made
		// anew, the frame buffer must not take the sound device's place.
		{"one device's link to the other's", "ln -sfn \"$(readlink /dev/dsp0)\" /dev/fb0\n",
		 "[host] the frame buffer was made anew: /dev/fb0 is not a frame buffer", ""},
	};
	makeDvdFolder("/hdd/dvd/Film");
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		writeFile("/var/dvd/vobplay",
		          std::string("#!/bin/sh\n"
		                      "n=$(cat /tmp/films 2>/dev/null || echo 0); n=$((n + 1)); echo $n >/tmp/films\n"
		                      "kind() { if [ -p \"$1\" ]; then echo fifo; elif [ -L \"$1\" ]; then echo link; "
		                      "else echo file; fi; }\n"
		                      "echo \"player film $n fb0 $(kind /dev/fb0) $(stat -L -c %s /dev/fb0) dsp0 "
		                      "$(kind /dev/dsp0) $(stat -L -c %s /dev/dsp0)\" >>$STBHOST_JOURNAL\n"
		                      "[ $n = 1 ] || exit 0\n"
		                      "for d in /dev/fb0 /dev/dsp0; do\n"
		                      "  truncate -s 0 $d 2>/dev/null && echo \"player shrank $d\" >>$STBHOST_JOURNAL\n"
		                      "  truncate -s 100M $d 2>/dev/null && echo \"player grew $d\" >>$STBHOST_JOURNAL\n"
		                      "done\n"
		                      "printf '\\002\\000\\000\\000' | dd of=/dev/fb0 bs=1 seek=24 conv=notrunc 2>/dev/null\n"
		                      "sleep 0.3\n") +
		              c.damage + "sleep 0.2\n",
		          0755);
		system("rm -f /tmp/films");
		writeFile(kJournalPath, "");
		ListeningCard card(SoundDeviceFile::defaultPath());
		ASSERT_TRUE(card.isOpen()) << card.error;
		RunResult r = runMovora({"OK", "wait \"Movie List of\"", "OK", "wait \"Movie List of\"", "EXIT"});
		card.stop();
		EXPECT_FALSE(r.scriptFailed) << ::testing::PrintToString(r.errors);
		EXPECT_EQ(journalIndex("player shrank"), -1);
		EXPECT_EQ(journalIndex("player grew"), -1);
		EXPECT_GE(journalIndex("player film 1 fb0 link 1662976 dsp0 link 532480"), 0);
		int remade = journalIndex(c.remadeFirst);
		EXPECT_GE(remade, 0);
		if (*c.remadeToo)
		{
			EXPECT_GE(journalIndex(c.remadeToo), 0);
		}
		EXPECT_GT(journalIndex("player film 2 fb0 link 1662976 dsp0 link 532480"), remade);
		EXPECT_FALSE(fbClass::getInstance()->islocked());
	}
}
}

