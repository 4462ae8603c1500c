// The playback loop's timing, on the test's own clock: authored discs
// played through the real navigator and decoder into a recorder, keys
// pressed at given moments, a sound card that hears at the clock's pace.
// Every moment asserted here is exact, on any machine and under any
// sanitizer: the clock moves only where the loop waits.

#include <gtest/gtest.h>

#include <math.h>
#include <unistd.h>

#include <memory>
#include <sstream>

#include "authored_disc.h"
#include "disc_navigator.h"
#include "harness.h"
#include "playback.h"
#include "playback_fakes.h"
#include "resume_points.h"

namespace
{
const double kFrame = 0.04;       // PAL
const double kField = 1001 / 60000.0;  // NTSC
// Within this of a moment: the loop wakes a millisecond after a picture
// is due.
const double kSlack = 0.0015;
// The luma of the menus' background (0x204020) and of black, as decoded.
const int kMenuLuma = 60, kBlackLuma = 16;

class Pacing : public BoxTest
{
protected:
	FakeClock clock;
	ScriptedKeys keys{clock};
	RecordingVideoOut out{clock};
	std::unique_ptr<FakeSoundCard> card;
	std::unique_ptr<DiscNavigator> disc;
	std::unique_ptr<Playback> playback;
	ResumePoints resume{"/tmp/pacing_test.resume"};

	// Plays `path` on the test's clock until its program ends or a key
	// stops it; the loop's status.
	int play(const std::string &path, bool withCard = false, bool remember = false)
	{
		std::string why;
		playback.reset();
		disc.reset(new DiscNavigator);
		EXPECT_TRUE(disc->open(path, &why)) << why;
		card.reset(withCard ? new FakeSoundCard(clock) : 0);
		playback.reset(new Playback(*disc, out, keys, card.get(), clock));
		if (remember)
			playback->resume = &resume;
		out.filmTime = [&] { return playback->shownSeconds(); };
		out.heardTime = [&] {
			double heard;
			return card && card->clock(&heard) ? heard : -1;
		};
		int status = playback->run();
		EXPECT_FALSE(keys.hung) << "the loop waited for ever";
		return status;
	}
	std::vector<RecordingVideoOut::Shown> pictures() const { return out.pictures(); }
	// The time between each two pictures.
	std::vector<double> intervals() const
	{
		std::vector<RecordingVideoOut::Shown> p = pictures();
		std::vector<double> d;
		for (size_t i = 1; i < p.size(); ++i)
			d.push_back(p[i].at - p[i - 1].at);
		return d;
	}
};
}

// Each picture comes at its own time: PAL at 25 a second across the
// seamless title's joins (where its time stamps restart) and the motion
// menu's loops, by the wall clock or by the sound heard; NTSC film's
// pictures alternately three and two fields long. None is dropped. By the
// sound each picture is the one heard; where a loop's sound runs a little
// longer than its pictures, the pictures wait for it (less than a frame).
TEST_F(Pacing, EveryPictureComesAtItsTime)
{
	const struct
	{
		const char *disc;
		bool card;
		double exitAt;   // 0: to its end
		long pictures;   // 0: not counted
		std::vector<double> steps;
	} table[] = {
		{"seamless", false, 0, 150, {kFrame}},
		{"seamless", true, 0, 150, {kFrame}},
		{"motion_menu", false, 8, 0, {kFrame}},
		{"motion_menu", true, 8, 0, {kFrame, kFrame + 0.008}},
		{"ntsc_film", false, 0, 96, {2 * kField, 3 * kField}},
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(std::string(row.disc) + (row.card ? " with a card" : " by the wall"));
		clock.t = 0;
		out.shown.clear();
		if (row.exitAt > 0)
			keys.press(row.exitAt, "EXIT");
		ASSERT_EQ(play(authoredDisc(row.disc), row.card), 0);
		EXPECT_EQ(playback->dropped(), 0);
		if (row.pictures)
		{
			EXPECT_EQ(playback->shown(), row.pictures);
		}
		std::vector<double> d = intervals();
		ASSERT_FALSE(d.empty());
		size_t off = 0;
		std::vector<size_t> counts(row.steps.size());
		for (size_t i = 0; i < d.size(); ++i)
		{
			size_t k = 0;
			while (k < row.steps.size() && fabs(d[i] - row.steps[k]) > kSlack)
				++k;
			if (k == row.steps.size())
				++off;
			else
				++counts[k];
			EXPECT_LT(k, row.steps.size()) << "picture " << i + 1 << " came " << d[i] << " s after the one before"
			                               << " (at " << pictures()[i + 1].at << ", film " << pictures()[i].film << " then "
			                               << pictures()[i + 1].film << ")";
			if (off > 3)
				break;
		}
		if (std::string(row.disc) == "ntsc_film")
		{
			EXPECT_LE(labs((long)counts[0] - (long)counts[1]), 1) << "3:2 pulldown alternates";
		}
		for (const auto &p : pictures())
		{
			if (row.card && p.heard >= 0)
			{
				EXPECT_NEAR(p.film, p.heard, kFrame) << "the picture is the one heard, at " << p.at;
			}
		}
	}
}

// A machine too slow for the film drops pictures to keep up, but never the
// last one before a break: a still menu's only picture is shown (it was
// dropped, and the menu stayed black, on a busy machine), and so is the
// last picture of a title.
TEST_F(Pacing, ASlowMachineDropsPicturesButNeverTheLastBeforeABreak)
{
	out.cost = 0.2;  // five times a PAL picture's time
	keys.press(30, "EXIT");
	ASSERT_EQ(play(authoredDisc("missing_ts")), 0);
	std::vector<RecordingVideoOut::Shown> p = pictures();
	ASSERT_EQ(p.size(), 1u) << "the menu's one picture";
	EXPECT_NEAR(p[0].luma, kMenuLuma, 12) << "the menu's green, not black (" << kBlackLuma << ")";
	EXPECT_TRUE(p[0].highlight) << "with its button";

	clock.t = 0;
	out.shown.clear();
	ASSERT_EQ(play(authoredDisc("seamless")), 0);
	EXPECT_GT(playback->dropped(), 0) << "a slow machine drops";
	EXPECT_EQ(playback->shown() + playback->dropped(), 150) << "and loses none unaccounted";
	ASSERT_FALSE(pictures().empty());
	EXPECT_NEAR(pictures().back().film - pictures().front().film, 6 - kFrame, 1e-6) << "the last picture is shown";
}

// Pause holds the picture with "Paused" on the line, and the film goes on
// from there without a drop, by the wall clock and by the sound heard.
TEST_F(Pacing, PauseHoldsThePictureAndTheFilmGoesOnFromIt)
{
	for (bool withCard : {false, true})
	{
		SCOPED_TRACE(withCard ? "with a card" : "by the wall");
		clock.t = 0;
		out.shown.clear();
		keys.press(1.0, "OK");
		keys.press(3.0, "OK");
		ASSERT_EQ(play(SOURCE_DIR "/fixtures/tiny_dvd", withCard), 0);
		EXPECT_EQ(playback->dropped(), 0);
		bool pausedLine = false;
		for (const auto &s : out.shown)
		{
			if (s.picture)
			{
				EXPECT_FALSE(s.at > 1.0 + kSlack && s.at < 3.0) << "a picture at " << s.at << " while paused";
			}
			pausedLine = pausedLine || (!s.picture && s.at == 1.0 && s.line.find("Paused") != std::string::npos);
		}
		EXPECT_TRUE(pausedLine) << "the line says so at once";
		std::vector<RecordingVideoOut::Shown> p = pictures();
		ASSERT_FALSE(p.empty());
		// The 4-second title and the 2 s paused.
		EXPECT_NEAR(p.back().at - p.front().at, 6 - kFrame, withCard ? kFrame : kSlack);
	}
}

// The seek keys while a title plays, on the clock: the time from the key
// to the title's last picture tells where the player went.
TEST_F(Pacing, SeekKeysGoWhereTheySay)
{
	const struct
	{
		std::string disc;
		double pressAt;
		const char *keys;
		double toTheEnd;  // seconds from the (last) key to the last picture
		const char *what;
	} table[] = {
		{SOURCE_DIR "/fixtures/tiny_dvd", 0.3, "2", 2.0, "2: the second of two 2-second chapters"},
		{SOURCE_DIR "/fixtures/tiny_dvd", 0.3, "RIGHT", 2.0, "RIGHT: the next chapter, the title's last"},
		{SOURCE_DIR "/fixtures/tiny_dvd", 2.5, "LEFT", 4.0, "LEFT: the chapter before, the title's first"},
		{authoredDisc("chapters"), 0.5, "1 2", 1.4, "1 then 2: chapter 12 of 12, the last 1.4 s"},
		{authoredDisc("chapters"), 0.5, "9", 3.2, "9: chapter 9, the last 3.2 s"},
		{authoredDisc("chapters"), 0.5, "1", 9.0, "1 alone: a second's wait for a second digit, then chapter 1"},
		{SOURCE_DIR "/fixtures/tiny_dvd", 0.3, "BACKSPACE", 3.7, "BACKSPACE: no other angle, the title plays on"},
		{authoredDisc("seamless"), 3.0, "0", 6.0, "0: back 10 s, to the start of a 6-second title"},
		{authoredDisc("seamless"), 1.0, "BLUE", 2.0, "BLUE: forward 1 min, to the title's last two seconds"},
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.what);
		clock.t = 0;
		out.shown.clear();
		std::istringstream keyNames(row.keys);
		std::string key;
		double last = row.pressAt;
		for (int i = 0; keyNames >> key; ++i)
			keys.press(last = row.pressAt + 0.1 * i, key);
		ASSERT_EQ(play(row.disc), 0);
		ASSERT_FALSE(pictures().empty());
		// libdvdnav goes to the start of a unit of about half a second.
		EXPECT_NEAR(pictures().back().at + kFrame - last, row.toTheEnd, 0.6);
	}
}

// A pressed button shows its activated colours for a moment before the
// disc goes on.
TEST_F(Pacing, APressedButtonShowsItsActivatedColoursFirst)
{
	keys.press(1.0, "OK");
	keys.press(20, "EXIT");
	play(authoredDisc("activated"));
	bool activated = false;
	double next = -1;
	for (const auto &s : out.shown)
	{
		for (uint32_t c : s.highlightColours)
			if (s.at == 1.0 && s.highlight && (c >> 24) && (c >> 16 & 0xff) > 0xa0 && (c & 0xffff) < 0x6060)
				activated = true;
		if (s.picture && s.at > 1.0 && next < 0)
			next = s.at;
	}
	EXPECT_TRUE(activated) << "red, at the press";
	EXPECT_GE(next, 1.0 + Playback::activatedMs / 1000.0) << "the title comes after the moment";
}

// EXIT during the film keeps the place; the next start offers it on the
// line for its six seconds, OK goes on from it, and a title seen to its
// end is forgotten.
TEST_F(Pacing, ExitKeepsThePlaceAndTheOfferGoesOnFromIt)
{
	unlink("/tmp/pacing_test.resume");
	keys.press(2.6, "EXIT");
	ASSERT_EQ(play(SOURCE_DIR "/fixtures/tiny_dvd", false, true), 0);
	ResumePoint kept;
	ASSERT_TRUE(resume.find(disc->discId(), &kept));
	EXPECT_EQ(kept.title, 1);
	EXPECT_EQ(kept.chapter, 2);
	EXPECT_NEAR(kept.seconds, 2.6, 0.6) << "at the unit of the picture shown";

	// Offered without a key; OK goes on from there to the end.
	clock.t = 0;
	out.shown.clear();
	keys.press(0.5, "OK");
	ASSERT_EQ(play(SOURCE_DIR "/fixtures/tiny_dvd", false, true), 0);
	ASSERT_FALSE(out.shown.empty());
	EXPECT_NE(out.shown.front().line.find("OK: go on from Title 1  Ch 2"), std::string::npos) << out.shown.front().line;
	EXPECT_NEAR(pictures().back().at + kFrame - 0.5, 4 - kept.seconds, 0.6);
	EXPECT_FALSE(resume.find(disc->discId(), &kept)) << "seen to its end: forgotten";

	// No key: the offer stands its six seconds over the title, which
	// plays from its start.
	const std::string eight = authoredDisc("chapters");
	clock.t = 0;
	keys.press(3.0, "EXIT");
	ASSERT_EQ(play(eight, false, true), 0);
	clock.t = 0;
	out.shown.clear();
	ASSERT_EQ(play(eight, false, true), 0);
	ASSERT_FALSE(pictures().empty());
	for (const auto &s : pictures())
		EXPECT_EQ(s.line.find("OK: go on") != std::string::npos, s.at < Playback::resumeOfferMs / 1000.0) << "at " << s.at;
	EXPECT_NEAR(pictures().back().at + kFrame, 8, kSlack) << "from the start, to the end";
}
