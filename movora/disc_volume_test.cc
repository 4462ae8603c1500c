// What sector 16 tells of the disc: its label and its size.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "byte_size.h"
#include "disc_volume.h"
#include "harness.h"

namespace
{

class DiscVolumeTest : public BoxTest
{
protected:
	static void patch(const std::string &path, off_t offset, const std::string &bytes)
	{
		int fd = open(path.c_str(), O_WRONLY);
		ASSERT_GE(fd, 0);
		ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), (ssize_t)bytes.size());
		close(fd);
	}
};

TEST_F(DiscVolumeTest, TheSizeIsTheVolumeSpaceTimesTheBlockSize)
{
	makeIsoImage("/tmp/disc.iso", "MY MOVIE");
	struct stat st;
	ASSERT_EQ(stat("/tmp/disc.iso", &st), 0);
	DiscVolume disc = readDiscVolume("/tmp/disc.iso");
	EXPECT_EQ(disc.label, "MY MOVIE" + std::string(24, ' '));
	EXPECT_EQ(disc.bytes, (uint64_t)st.st_size);

	// The largest values the fields hold: far beyond 32 bits, no overflow.
	patch("/tmp/disc.iso", 32768 + 80, "\xff\xff\xff\xff");
	patch("/tmp/disc.iso", 32768 + 128, std::string("\x00\x08", 2));
	EXPECT_EQ(readDiscVolume("/tmp/disc.iso").bytes, 0xffffffffull * 2048);
}

TEST_F(DiscVolumeTest, WithoutAnIsoDescriptorTheSizeIsUnknown)
{
	makeIsoImage("/tmp/disc.iso", "LABEL");
	patch("/tmp/disc.iso", 32768 + 1, "CD002");
	writeFile("/tmp/zeros", std::string(40000, '\0'));
	writeFile("/tmp/short", std::string(1000, 'x'));
	for (const char *device : {"/tmp/disc.iso", "/tmp/zeros", "/tmp/short", "/tmp/missing"})
		EXPECT_EQ(readDiscVolume(device).bytes, 0u) << device;
	// The label is read as before, whatever the descriptor says.
	EXPECT_EQ(readDiscVolume("/tmp/disc.iso").label.substr(0, 5), "LABEL");
}

TEST(ByteSize, ReadsAsAViewerExpects)
{
	EXPECT_EQ(byteSize(512), "512 bytes");
	EXPECT_EQ(byteSize(1536), "1.5 KB");
	EXPECT_EQ(byteSize(700ull << 20), "700.0 MB");
	EXPECT_EQ(byteSize(4700000000ull), "4.38 GB");
	EXPECT_EQ(percentOf(1, 3), 33);
	EXPECT_EQ(percentOf(5, 0), 0);
	EXPECT_EQ(percentOf(9, 4), 100);
	EXPECT_EQ(percentOf(0xffffffffull * 2048 - 1, 0xffffffffull * 2048), 99);
}

} // namespace

// Whatever the settings name as the drive is read without waiting: a FIFO
// with no writer (the remote control's, say) gives an empty label at once.
TEST_F(DiscVolumeTest, AFifoAsTheDriveGivesAnEmptyLabelAtOnce)
{
	ASSERT_EQ(mkfifo("/tmp/fifo-drive", 0644), 0);
	DiscVolume disc = readDiscVolume("/tmp/fifo-drive");
	EXPECT_EQ(disc.label, "");
	EXPECT_EQ(disc.bytes, 0u);
}
