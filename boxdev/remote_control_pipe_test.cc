/*
 * Checks key lines end to end through a FIFO. It also checks that the box's /dev has both devices
 * with the expected type and size.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "remote_control_pipe.h"

namespace
{
class RemoteControl : public BoxTest
{
};
}

TEST_F(RemoteControl, CarriesKeyLinesAndSkipsWhatIsNoKey)
{
	std::string why;
	ASSERT_TRUE(RemoteControlPipe::create("/tmp/rc", &why)) << why;
	RemoteControlPipe host, player;
	ASSERT_TRUE(host.openForHost("/tmp/rc", &why)) << why;
	ASSERT_TRUE(player.openForPlayer("/tmp/rc", &why)) << why;
	for (const char *key : {"OK", "LEFT", "7", "BACKSPACE"})
		EXPECT_TRUE(host.sendKey(key)) << key;
	// Lower case, unknown names, empty names and embedded newlines are all refused.
	for (const char *key : {"", "ok", "POWER", "OK\nEXIT"})
		EXPECT_FALSE(host.sendKey(key)) << key;
	// Stray writers: a line that is no key and a key split over two writes.
	(void)!write(host.fd(), "garbage\nEX", 10);
	(void)!write(host.fd(), "IT\n", 3);
	std::vector<std::string> got;
	// Reads until 50 ms pass with no key.
	for (std::string key; !(key = player.readKey(50)).empty();)
		got.push_back(key);
	// The garbage line is skipped and the split EX/IT arrives as one EXIT.
	EXPECT_EQ(got, (std::vector<std::string>{"OK", "LEFT", "7", "BACKSPACE", "EXIT"}));
	host.sendKey("UP");
	// The host end reads its own FIFO, so draining it also empties what the player would read.
	host.drain();
	EXPECT_EQ(player.readKey(20), "") << "drained";
}

TEST_F(RemoteControl, TheBoxHasBothDevices)
{
	struct stat st;
	ASSERT_EQ(stat("/dev/rc0", &st), 0);
	EXPECT_TRUE(S_ISFIFO(st.st_mode));
	ASSERT_EQ(stat("/dev/fb0", &st), 0);
	EXPECT_TRUE(S_ISREG(st.st_mode));
	// 4096 + 720*576*4 = 1,662,976 bytes.
	EXPECT_EQ(st.st_size, 4096 + 720 * 576 * 4);
}
