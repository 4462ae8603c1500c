/*
 * Tests the configuration singleton through its public calls, the file it writes and the journal
 * lines it leaves. The fixture shares the one eConfig and reads text keys through a helper that
 * frees getKey's copy. A test that points the store at another file loads kStorePath again before
 * it ends.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/mount.h>

#include "econfig.h"
#include "harness.h"
#include "journal.h"

namespace
{
class EConfig : public BoxTest
{
protected:
	eConfig *config = eConfig::getInstance();

	// A missing key returns '<missing>', so a missing key and an empty text can be told apart, as
	// the empty case below checks.
	std::string text(const char *key)
	{
		char *value = 0;
		if (config->getKey(key, value))
			return "<missing>";
		std::string copy = value;
		free(value);
		return copy;
	}
};
}

TEST_F(EConfig, AnyTextAndIntegerRoundTripThroughTheFile)
{
	// Holds every character escape() changes, plus '=', and text that looks like an escape or a
	// line prefix, so a wrong escape or split would show up as a changed value.
	const std::string odd = "a\\b\nc\rd=e s:x i:1\\n";
	config->setKey("/t/odd", odd.c_str());
	config->setKey("/t/empty", "");
	config->setKey("/t/n", -42);
	ASSERT_EQ(config->flush(), 0);
	config->load(kStorePath);
	EXPECT_EQ(text("/t/odd"), odd);
	EXPECT_EQ(text("/t/empty"), "");
	int n = 0;
	EXPECT_EQ(config->getKey("/t/n", n), 0);
	EXPECT_EQ(n, -42);
	EXPECT_GE(journalIndex("store set /t/n=-42 (int)"), 0);
	EXPECT_GE(journalIndex("store flush"), 0);
}

TEST_F(EConfig, TextAndIntegerKeysAreSeparateAndMissingOnesReportMinusOne)
{
	config->setKey("/t/k", 5);
	// Preset so the test can see that a lookup of the wrong type leaves the pointer as it was; no
	// copy is made, so nothing is freed.
	char *value = (char *)"untouched";
	EXPECT_EQ(config->getKey("/t/k", value), -1);
	EXPECT_STREQ(value, "untouched");
	config->setKey("/t/k", "text");
	int n = 7;
	EXPECT_EQ(config->getKey("/t/k", n), -1);
	EXPECT_EQ(n, 7);
	EXPECT_EQ(text("/t/k"), "text");
	EXPECT_EQ(text("/t/none"), "<missing>");
}

TEST_F(EConfig, GetKeyHandsOutACopyOfItsOwn)
{
	config->setKey("/t/k", "value");
	char *first = 0, *second = 0;
	ASSERT_EQ(config->getKey("/t/k", first), 0);
	ASSERT_EQ(config->getKey("/t/k", second), 0);
	// Two calls give two buffers, and changing and freeing the first leaves the second whole.
	EXPECT_NE(first, second);
	first[0] = 'X';
	free(first);
	EXPECT_STREQ(second, "value");
	free(second);
}

TEST_F(EConfig, FailedFlushKeepsTheOldFileAndSaysSo)
{
	// A read-only file system stops even root from writing.
	const std::string folder = "/tmp/ro-store", path = folder + "/stbhost.conf";
	makeDirs(folder);
	ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", 0, "mode=0755"), 0);
	writeFile(path, "s:/t/k=old\n");
	// The old file is written while the mount is still writable; after the remount, flush fails at
	// creating its temporary file and journals the failure.
	ASSERT_EQ(mount(0, folder.c_str(), 0, MS_REMOUNT | MS_RDONLY, 0), 0);
	config->load(path);
	config->setKey("/t/k", "new");
	EXPECT_EQ(config->flush(), -1);
	EXPECT_EQ(readFile(path), "s:/t/k=old\n");
	EXPECT_GE(journalIndex("store flush failed: "), 0);
	// MNT_DETACH unmounts even while the folder is in use; the store is then pointed back at
	// kStorePath.
	umount2(folder.c_str(), MNT_DETACH);
	config->load(kStorePath);
}

TEST_F(EConfig, StrayTemporaryFileOfACrashedFlushDoesNotMatter)
{
	writeFile(kStorePath, "s:/t/k=good\n");
	// A leftover file named like flush's temporary is ignored by load, and the next flush still
	// succeeds.
	writeFile(std::string(kStorePath) + ".tmpAbC123", "s:/t/k=half");
	config->load(kStorePath);
	EXPECT_EQ(text("/t/k"), "good");
	config->setKey("/t/k", "newer");
	ASSERT_EQ(config->flush(), 0);
	config->load(kStorePath);
	EXPECT_EQ(text("/t/k"), "newer");
}

TEST_F(EConfig, CorruptOrTruncatedFileLoadsItsGoodKeys)
{
	struct Case
	{
		const char *name;
		std::string bad;
		int badLines;
	};
	const Case cases[] = {
		{"binary garbage", std::string("\x7f\x45\x4c\x46\x01\x00\xff\xfe", 8) + "\n", 1},
		{"line without '='", "s:/t/noequals\n", 1},
		{"unknown type letter", "x:/t/what=1\n", 1},
		{"integer that is not one", "i:/t/n=12abc\n", 1},
		{"dangling escape", "s:/t/e=abc\\\n", 1},
		{"truncated last line", "s:/t/cut=hal", 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each bad line sits between good ones, so parse must carry on past it. The truncated case
		// gets no line after it, because it must stay the last line.
		std::string data = "s:/t/before=1\n" + c.bad;
		if (data.back() == '\n')
			data += "i:/t/after=2\n";
		std::map<eString, eString> texts;
		std::map<eString, int> ints;
		EXPECT_EQ(eConfig::parse(data, texts, ints), c.badLines);
		EXPECT_EQ(texts["/t/before"], "1");
		if (data.back() == '\n')
		{
			EXPECT_EQ(ints["/t/after"], 2);
		}
		// The cut line is never stored, although 's:/t/cut=hal' would be well formed if it ended
		// in a newline.
		EXPECT_EQ(texts.count("/t/cut"), 0u);

		writeFile(kStorePath, data);
		// The same data also goes through load, whose skipped lines produce the debug line that
		// the journal check after the loop looks for.
		config->load(kStorePath);
		EXPECT_EQ(text("/t/before"), "1");
	}
	EXPECT_GE(journalIndex("debug [eConfig] skipping bad line"), 0);
}
