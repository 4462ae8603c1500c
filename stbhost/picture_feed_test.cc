/*
 * Tests PictureFeed with a source that fills a uniform grey picture and counts its calls. The
 * tests check that an unchanged picture is looked at but not republished, that a flood of notices
 * is rate-limited, and that stop releases a blocked reader.
 */
#include "picture_feed.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "screen.h"

namespace
{
using namespace std::chrono;

// A source whose picture is one grey level, counting how often it is asked.
struct GreySource
{
	std::atomic<int> level{0};
	std::atomic<int> asked{0};
	PictureFeed::Source source()
	{
		return [this](std::vector<uint32_t> &pixels, std::string *) {
			++asked;
			// Multiplying by 0x010101 puts the level in each of R, G and B: level 200 gives
			// 0xC8C8C8.
			pixels.assign((size_t)Screen::width * Screen::height, (uint32_t)level.load() * 0x010101);
			return true;
		};
	}
};
}

TEST(PictureFeed, PublishesAPictureOnlyWhenItsPixelsChange)
{
	GreySource grey;
	PictureFeed feed(grey.source());
	feed.start();
	PictureFeed::Frame first = feed.waitNewer(0, seconds(5));
	// The version is 1 because start takes a first picture at once.
	ASSERT_EQ(first.version, 1u);
	ASSERT_TRUE(first.png);

	// Told of a change that changed nothing: looked at, not published.
	int asked = grey.asked;
	feed.changed();
	// Polls for up to a second, 100 times 10 ms, for the source to be called.
	for (int i = 0; i < 100 && grey.asked == asked; ++i)
		std::this_thread::sleep_for(milliseconds(10));
	EXPECT_GT(grey.asked, asked);
	// The same pixels publish nothing, so this wait times out still at version 1.
	EXPECT_EQ(feed.waitNewer(1, milliseconds(200)).version, 1u);

	grey.level = 200;
	feed.changed();
	PictureFeed::Frame second = feed.waitNewer(1, seconds(5));
	EXPECT_EQ(second.version, 2u);
	EXPECT_NE(*second.png, *first.png);
	// Bytes 1 to 3 of a PNG signature read "PNG"; the first frame's shared pointer still holds its
	// own bytes.
	EXPECT_EQ(first.png->substr(1, 3), "PNG") << "a reader's picture stays whole when a newer one comes";
}

TEST(PictureFeed, LooksAtMostTwentyFiveTimesASecondHoweverOftenItIsTold)
{
	GreySource grey;
	PictureFeed feed(grey.source(), 25);
	feed.start();
	feed.waitNewer(0, seconds(5));
	int before = grey.asked;
	auto start = steady_clock::now();
	// A notice every 200 µs for 400 ms comes to about 2000 notices.
	while (steady_clock::now() - start < milliseconds(400))
	{
		++grey.level;
		feed.changed();
		std::this_thread::sleep_for(microseconds(200));
	}
	int looks = grey.asked - before;
	EXPECT_GE(looks, 1);
	EXPECT_LE(looks, 12) << "400 ms at 25 a second is 10 looks, plus the edges";
}

TEST(PictureFeed, StoppingWakesEveryWaitingReader)
{
	GreySource grey;
	PictureFeed feed(grey.source());
	feed.start();
	feed.waitNewer(0, seconds(5));
	// No version 2 ever comes, so only stop can end this wait before 60 s.
	std::thread reader([&] { feed.waitNewer(1, seconds(60)); });
	// Gives the reader time to start waiting before stop is called.
	std::this_thread::sleep_for(milliseconds(50));
	auto start = steady_clock::now();
	feed.stop();
	reader.join();
	EXPECT_LT(steady_clock::now() - start, seconds(5));
	EXPECT_TRUE(feed.stopped());
}
