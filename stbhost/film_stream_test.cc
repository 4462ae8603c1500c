/*
 * Tests of FilmStream, fed from the encoder's side with begin and publish and read from the page's
 * side with join and next. A helper reads one piece without waiting and names the outcome, so each
 * watcher's stream can be compared as a list of strings. The tests check that a late watcher
 * starts at the init segment and then the next keyframe, that a watcher that never reads loses
 * fragments while its queue stays bounded, the watcher limit and the counting of leaves, and that
 * a blocked next returns once a new encoding begins.
 */
#include "film_stream.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using std::chrono::milliseconds;
using Piece = std::shared_ptr<const std::string>;

// The zero timeout means next never blocks here, so Timeout only says nothing is queued and reads
// "(nothing)".
std::string take(FilmStream &stream, const FilmStream::Ticket &t)
{
	Piece piece;
	FilmStream::Next n = stream.next(t, &piece, milliseconds(0));
	if (n == FilmStream::Next::Ended)
		return "(ended)";
	return n == FilmStream::Next::Data ? *piece : "(nothing)";
}
}

TEST(FilmStream, AWatcherGetsTheInitSegmentThenFragmentsFromTheNextKeyframe)
{
	FilmStream stream;
	std::string why;
	EXPECT_FALSE(stream.join(&why));
	EXPECT_EQ(why, "no film is playing");
	stream.open();
	stream.begin("init");
	stream.publish("k1", true);
	// This watcher joins after k1 was published, so k1 is not its own; p1 is no keyframe, so its
	// fragments begin at k2.
	FilmStream::Ticket late = stream.join(&why);
	ASSERT_TRUE(late) << why;
	stream.publish("p1", false);  // it cannot start here
	stream.publish("k2", true);
	stream.publish("p2", false);
	EXPECT_EQ(take(stream, late), "init");
	EXPECT_EQ(take(stream, late), "k2");
	EXPECT_EQ(take(stream, late), "p2");
	EXPECT_EQ(take(stream, late), "(nothing)");
	// close ends the stream even for a watcher with nothing queued.
	stream.close();
	EXPECT_EQ(take(stream, late), "(ended)");
}

TEST(FilmStream, ASlowWatcherLosesFragmentsUpToTheNextKeyframeNeverMemory)
{
	FilmStream::Limits limits;
	limits.queuedBytes = 10000;
	FilmStream stream(limits);
	stream.open();
	stream.begin("init");
	std::string why;
	FilmStream::Ticket slow = stream.join(&why), fast = stream.join(&why);
	ASSERT_TRUE(slow && fast);
	EXPECT_EQ(take(stream, slow), "init");
	EXPECT_EQ(take(stream, fast), "init");
	// An hour of film at 25 fragments a second that one page never reads.
	const std::string fragment(1000, 'x');
	for (int i = 0; i < 90000; ++i)
	{
		stream.publish(i % 25 == 0 ? "K" + fragment : fragment, i % 25 == 0);
		ASSERT_LE(stream.queuedBytes(slow), limits.queuedBytes);
		// fast empties its queue every fifth publish, so it holds at most five fragments, about
		// 5000 bytes, which is under the 10000 limit; it must never drop.
		if (i % 5 == 0)
			while (take(stream, fast) != "(nothing)")
			{
			}
	}
	// The slow watcher can keep only about ten fragments before each loss, so most of the 90000
	// count as dropped.
	EXPECT_GT(stream.dropped(slow), 80000u);
	EXPECT_EQ(stream.dropped(fast), 0u);
	// What it gets after the loss starts at a keyframe.
	stream.publish("K" + fragment, true);
	// What the slow watcher holds after its losses must begin at a keyframe, marked here by a
	// leading 'K'.
	EXPECT_EQ(take(stream, slow)[0], 'K');
}

TEST(FilmStream, APageBeyondTheLimitIsRefusedAndLeavingIsCounted)
{
	FilmStream::Limits limits;
	limits.watchers = 2;
	FilmStream stream(limits);
	std::vector<size_t> told;
	stream.onWatchers = [&](size_t n) { told.push_back(n); };
	stream.open();
	std::string why;
	FilmStream::Ticket a = stream.join(&why), b = stream.join(&why);
	ASSERT_TRUE(a && b);
	EXPECT_FALSE(stream.join(&why));
	EXPECT_NE(why.find("close one"), std::string::npos) << why;
	stream.leave(a);
	stream.leave(a);  // twice is once
	stream.leave(b);
	// The refused third join and the second leave of a add nothing to the counts told.
	EXPECT_EQ(told, (std::vector<size_t>{1, 2, 1, 0}));
}

TEST(FilmStream, AWaitingWatcherWakesWhenTheEncoderEndsOrBeginsAnew)
{
	FilmStream stream;
	stream.open();
	std::string why;
	stream.begin("init 1");
	FilmStream::Ticket t = stream.join(&why);
	EXPECT_EQ(take(stream, t), "init 1");
	std::thread later([&] {
		std::this_thread::sleep_for(milliseconds(50));
		stream.begin("init 2");  // a new timeline: this watcher must start over
	});
	Piece piece;
	auto start = std::chrono::steady_clock::now();
	// A wait of up to 5000 ms must end with Ended when begin comes about 50 ms in; staying under
	// 4000 ms shows it woke rather than timed out.
	EXPECT_EQ(stream.next(t, &piece, milliseconds(5000)), FilmStream::Next::Ended);
	EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(4000));
	later.join();
	// A watcher that joins after the new begin gets the new init segment.
	FilmStream::Ticket again = stream.join(&why);
	EXPECT_EQ(take(stream, again), "init 2");
	stream.endWatchers();
	EXPECT_EQ(take(stream, again), "(ended)");
}
