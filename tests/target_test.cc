// What the receiver's architecture, 32-bit big-endian PowerPC, could change:
// byte order, the widths of long and pointers, and files beyond 2 GiB. Each
// assumption the plug-ins and the host make is checked here on whichever
// architecture the suite runs (scripts/ppc/test.sh runs it under qemu with
// MOVORA_EMULATED set). The decoder block's 0x820 bytes are fixed by a
// static_assert in decoder.h, and the playback tests compare all of them
// after the hand-back.

#include <dlfcn.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>

#include <econfig.h>
#include <einit.h>
#include <eservice.h>
#include <eservicefile.h>

#include "disc_label.h"
#include "harness.h"

namespace
{
bool emulated() { return getenv("MOVORA_EMULATED") != nullptr; }

TEST(Target, EmulatedBuildIsBigEndianAnd32Bit)
{
	if (!emulated())
		GTEST_SKIP() << "runs natively";
	const uint32_t word = 0x01020304;
	unsigned char first;
	memcpy(&first, &word, 1);
	EXPECT_EQ(first, 0x01) << "not big-endian";
	EXPECT_EQ(sizeof(void *), 4u);
	EXPECT_EQ(sizeof(long), 4u);
}

class TargetTest : public BoxTest
{
protected:
	// A DVD image of 3 GiB, sparse: the ISO 9660 image with its label, then
	// a hole. On a 32-bit box every plain open or stat of it fails with
	// EOVERFLOW unless it asks for large files.
	const std::string image = "/hdd/dvd/BIG.iso";
	const long long size = 3LL << 30;

	void SetUp() override
	{
		BoxTest::SetUp();
		makeIsoImage(image, "BIG LABEL");
		ASSERT_EQ(truncate64(image.c_str(), size), 0) << strerror(errno);
	}
};

TEST_F(TargetTest, ImageBeyond2GiBGivesItsLabel)
{
	EXPECT_EQ(std::string(readDiscLabel(image.c_str())), "BIG LABEL" + std::string(23, ' '));
}

TEST_F(TargetTest, ImageBeyond2GiBIsListed)
{
	RunResult run = runMovora({"wait \"BIG.iso\"", "EXIT"});
	EXPECT_FALSE(run.scriptFailed) << ::testing::PrintToString(run.errors);
	EXPECT_GE(journalIndex("debug [Calcina] added ISO: BIG.iso"), 0);
}

TEST_F(TargetTest, ImageBeyond2GiBPlaysFromTheFileBrowser)
{
	static void *discwatch = dlopen(DISCWATCH_PLUGIN, RTLD_NOW);
	ASSERT_NE(discwatch, nullptr) << dlerror();
	installStandin("vobplay.sh", "/var/dvd/vobplay.sh");
	eInit::setRunlevel(47);
	std::vector<eServiceReference> refs = eServiceFileHandler::getInstance()->listFolder("/hdd/dvd");
	EXPECT_EQ(refs.size(), 1u);
	if (!refs.empty())
	{
		EXPECT_EQ(refs[0].path, image);
		EXPECT_EQ(eServiceInterface::getInstance()->play(refs[0]), 0);
	}
	eInit::setRunlevel(46);
	EXPECT_GE(journalIndex("player vobplay.sh " + image), 0);
}

// The store keeps integers as decimal text, so a file written on one
// architecture reads the same on the other; values beyond 32 bits are
// refused whatever the width of long.
TEST_F(TargetTest, StoreIntegersKeepTheirValueOnEveryArchitecture)
{
	eConfig *config = eConfig::getInstance();
	const std::map<std::string, int> values = {
		{"/t/max", INT_MAX}, {"/t/min", INT_MIN}, {"/t/minus", -1}, {"/t/bytes", 0x01020304}};
	for (const auto &v : values)
		config->setKey(v.first.c_str(), v.second);
	ASSERT_EQ(config->flush(), 0);
	const std::string text = storeText();
	EXPECT_NE(text.find("i:/t/max=2147483647\n"), std::string::npos) << text;
	EXPECT_NE(text.find("i:/t/min=-2147483648\n"), std::string::npos) << text;
	EXPECT_NE(text.find("i:/t/bytes=16909060\n"), std::string::npos) << text;
	config->load(kStorePath);
	for (const auto &v : values)
	{
		int got = 0;
		EXPECT_EQ(config->getKey(v.first.c_str(), got), 0) << v.first;
		EXPECT_EQ(got, v.second) << v.first;
	}

	for (const char *outside : {"2147483648", "-2147483649", "4294967296", "4294967295", "18446744073709551617"})
	{
		SCOPED_TRACE(outside);
		std::map<eString, eString> texts;
		std::map<eString, int> ints;
		EXPECT_EQ(eConfig::parse(std::string("i:/t/n=") + outside + "\n", texts, ints), 1);
		EXPECT_EQ(ints.count("/t/n"), 0u);
	}
}
}
