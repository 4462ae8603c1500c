/*
 * Checks that open refuses files that are not frame buffers. It also checks that a reader woken by
 * a drawing thread only ever copies whole pictures.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "frame_buffer_file.h"
#include "harness.h"

namespace
{
class FrameBuffer : public BoxTest
{
};
}

TEST_F(FrameBuffer, RefusesWhatIsNoFrameBuffer)
{
	writeFile("/tmp/small", "STBFB01");
	// The right size but the wrong magic, so only the header check can refuse it.
	writeFile("/tmp/big", std::string(4096 + 720 * 576 * 4, 'x'));
	FrameBufferFile fb;
	std::string why;
	for (const char *path : {"/tmp/none", "/tmp/small", "/tmp/big"})
	{
		EXPECT_FALSE(fb.open(path, &why)) << path;
		// Each refusal must name the path it refused.
		EXPECT_NE(why.find(path), std::string::npos) << why;
		EXPECT_FALSE(fb.isOpen());
	}
	ASSERT_TRUE(FrameBufferFile::create("/tmp/fb", &why)) << why;
	EXPECT_TRUE(fb.open("/tmp/fb", &why)) << why;
	EXPECT_EQ(fb.sequence(), 0u);
}

TEST_F(FrameBuffer, AReaderSeesWholePicturesAndWakesAtTheirEnd)
{
	std::string why;
	ASSERT_TRUE(FrameBufferFile::create("/tmp/fb", &why)) << why;
	FrameBufferFile writer, reader;
	ASSERT_TRUE(writer.open("/tmp/fb", &why));
	ASSERT_TRUE(reader.open("/tmp/fb", &why));
	std::thread draw([&] {
		for (uint32_t n = 1; n <= 30; ++n)
		{
			writer.beginPicture();
			std::fill(writer.pixels(), writer.pixels() + 720 * 576, n);
			writer.endPicture();
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
	});
	std::vector<uint32_t> copy;
	uint32_t seen = reader.sequence();
	int torn = 0, looks = 0;
	// Thirty pictures raise the word by 2 each, so 60 means the last one ended.
	while (seen < 60)
	{
		reader.waitForChange(seen, 1000);
		seen = reader.copyPicture(copy);
		++looks;
		// A picture is filled with one value, so differing first and last pixels mean a torn copy.
		torn += copy.front() != copy.back();
	}
	draw.join();
	EXPECT_EQ(torn, 0);
	EXPECT_EQ(copy[0], 30u);
	// Thirty pictures plus one spare wake-up.
	EXPECT_LE(looks, 31) << "each wake-up is a new picture";
}
