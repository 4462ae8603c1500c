// The burn's read-back, run as the burn script runs it after a good
// growisofs: a match, a difference, and a read-back that could not be made
// are three different endings.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "burn_verify.h"
#include "harness.h"

namespace
{

const std::string kTitle = "/tmp/title.iso";
const std::string kDisc = "/tmp/disc";

class BurnVerifyTest : public BoxTest
{
protected:
	void SetUp() override
	{
		BoxTest::SetUp();
		makeDirs("/var/mnt/dvd");
	}

	// The read-back lines after a growisofs that succeeded, in sh, with
	// the environment `env` ("PATH=..."); what they print.
	static std::string readBack(bool image, const std::string &title, const std::string &env = "")
	{
		std::string script = "true\n";
		for (const eString &line : burnVerifyLines(image, title, kDisc))
			script += line + "\n";
		writeFile("/tmp/verify.sh", script);
		return outputOf(env + " sh /tmp/verify.sh 2>&1");
	}

	// A stand-in `name` with `body` first on PATH.
	static std::string standIn(const std::string &name, const std::string &body)
	{
		makeDirs("/tmp/standin");
		writeFile("/tmp/standin/" + name, "#!/bin/sh\n" + body, 0755);
		return "PATH=/tmp/standin:$PATH";
	}

	// A PATH of the box's tools and the machine's, without `name`.
	static std::string without(const std::string &name)
	{
		outputOf("rm -rf /tmp/hide && cp -rs /usr/bin /tmp/hide && rm -f /tmp/hide/" + name);
		return "PATH=" SOURCE_DIR "/boxbin:/tmp/hide";
	}

	static void flipByte(const std::string &path, long offset)
	{
		std::string data = readFile(path);
		data[offset] = (char)(data[offset] ^ 0xff);
		writeFile(path, data);
	}
};

TEST_F(BurnVerifyTest, AnImageMatchesDiffersOrIsNotVerified)
{
	const std::string verified = "Verified: the disc matches title.iso";
	const std::string notVerified = "The disc was not verified, because ";
	struct Case
	{
		const char *name;
		std::function<std::string()> arrange;   // returns the PATH prefix
		std::string expected, absent;
	};
	std::string image;
	const std::vector<Case> cases = {
		{"the same bytes", [&] { writeFile(kDisc, image); return std::string(); }, verified, "not"},
		// A disc is written in whole blocks: what follows the image is not
		// compared, the image's last, partial block is.
		{"a partial last block", [&] { writeFile(kDisc, image + std::string(2048 - image.size() % 2048, 'z'));
		                               return std::string(); }, verified, "not"},
		// The disc is read in 4096-byte blocks, then a 2048-byte one, then
		// the partial one; a byte flipped in each part is found.
		{"one byte flipped in the 4096-byte blocks", [&] { writeFile(kDisc, image); flipByte(kDisc, 8191);
		                                                   return std::string(); },
		 "differ: byte 8192,", "Verified"},
		{"one byte flipped in the 2048-byte block", [&] { writeFile(kDisc, image); flipByte(kDisc, 8192 + 2047);
		                                                  return std::string(); },
		 "differ: byte 10240,", "Verified"},
		{"one byte flipped in the last block", [&] { writeFile(kDisc, image); flipByte(kDisc, (long)image.size() - 1);
		                                             return std::string(); },
		 "The disc does not match title.iso:", "Verified"},
		{"a disc shorter than the image", [&] { writeFile(kDisc, image.substr(0, 4096)); return std::string(); },
		 "The disc does not match title.iso:", "Verified"},
		// An older BusyBox's head refuses a count beyond 4 GiB, so a full
		// DVD-5 image must be read without it.
		{"a head that refuses the count", [&] { writeFile(kDisc, image);
		                                       return standIn("head", "echo 'head: invalid number' >&2; exit 1\n"); },
		 verified, "not"},
		{"no cmp", [&] { writeFile(kDisc, image); return without("cmp"); }, notVerified + "cmp is missing.",
		 "does not match"},
		{"a drive that cannot be read", [&] { makeDirs(kDisc); return std::string(); },
		 notVerified + "it cannot be read back.", "does not match"},
		{"no drive", [&] { return std::string(); }, notVerified + "it cannot be read back.", "does not match"},
	};
	// An image of two 4096-byte blocks, a 2048-byte one and a partial one.
	// Its bytes repeat every 26, so a part read twice or skipped differs.
	image = std::string(2 * 4096 + 2048 + 904, 'a');
	for (size_t i = 0; i < image.size(); ++i)
		image[i] = (char)('a' + i % 26);
	writeFile(kTitle, image);
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		system(("rm -rf /tmp/standin /tmp/hide " + kDisc).c_str());
		std::string out = readBack(true, kTitle, c.arrange());
		EXPECT_NE(out.find(c.expected), std::string::npos) << out;
		EXPECT_EQ(out.find(c.absent), std::string::npos) << out;
		EXPECT_EQ(out.find("@read-error@"), std::string::npos) << out;
	}
}

// A folder is compared on the mounted disc; the read-back unmounts it at
// its end, so the disc can be ejected while the window shows the result.
TEST_F(BurnVerifyTest, AFolderMatchesOrIsNotVerifiedAndIsUnmountedAfterwards)
{
	if (access("/usr/bin/genisoimage", X_OK) != 0)
		GTEST_SKIP() << "genisoimage is missing";
	ASSERT_EQ(system("rm -rf /tmp/TITLE && cp -r " SOURCE_DIR "/fixtures/tiny_dvd /tmp/TITLE"), 0);
	ASSERT_EQ(system(("genisoimage -quiet -dvd-video -o " + kDisc + " /tmp/TITLE").c_str()), 0);
	struct Case
	{
		const char *name;
		std::function<std::string()> env;
		std::string expected;
	};
	const std::vector<Case> cases = {
		{"the same files", [] { return std::string(); }, "Verified: the disc matches TITLE"},
		{"no cmp", [] { return without("cmp"); }, "The disc was not verified, because cmp is missing."},
		{"a file that cannot be read",
		 [] { return standIn("cmp", "echo \"cmp: $2: Input/output error\" >&2; exit 2\n"); },
		 "The disc was not verified, because it cannot be read back."},
		{"a file that differs", [] { return standIn("cmp", "echo \"$1 $2 differ: byte 7, line 1\"; exit 1\n"); },
		 "The disc does not match TITLE:"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		system("rm -rf /tmp/standin /tmp/hide");
		std::string out = readBack(false, "/tmp/TITLE", c.env());
		EXPECT_NE(out.find(c.expected), std::string::npos) << out;
		EXPECT_EQ(out.find("@read-error@"), std::string::npos) << out;
		EXPECT_EQ(outputOf("grep -c ' /var/mnt/dvd ' /proc/self/mounts"), "0\n") << out;
	}
}

} // namespace
