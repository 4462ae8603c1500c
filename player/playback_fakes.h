#ifndef PLAYER_PLAYBACK_FAKES_H
#define PLAYER_PLAYBACK_FAKES_H

// What the playback loop drives and reads, made of the test's own time:
// a clock that moves only when the loop waits, keys pressed at moments of
// that clock, a recorder of every picture and line shown, and a sound card
// that hears what it is handed at the clock's pace. A loop run on them does
// the same at every moment however slow the machine or the sanitizer, so
// tests of its timing assert exact moments.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "clock.h"
#include "key_source.h"
#include "sound_sink.h"
#include "video_out.h"

class FakeClock : public Clock
{
public:
	double t = 0;
	double now() const override { return t; }
};

// Keys at moments of the fake clock; every wait moves the clock. Past
// `limit` seconds it answers EXIT and says so (`hung`), so a loop that
// would wait for ever ends the test instead.
class ScriptedKeys : public KeySource
{
public:
	explicit ScriptedKeys(FakeClock &clock, double limit = 600) : clock_(clock), limit_(limit) {}
	void press(double at, const std::string &key)
	{
		keys_.push_back({at, key});
		std::stable_sort(keys_.begin(), keys_.end(), [](const Key &a, const Key &b) { return a.at < b.at; });
	}
	std::string readKey(int ms) override
	{
		const double until = clock_.t + ms / 1000.0;
		if (!keys_.empty() && keys_.front().at <= until)
		{
			clock_.t = std::max(clock_.t, keys_.front().at);
			std::string key = keys_.front().name;
			keys_.erase(keys_.begin());
			return key;
		}
		clock_.t = until;
		if (clock_.t > limit_)
		{
			hung = true;
			return "EXIT";
		}
		return std::string();
	}
	void wait(int ms) override { clock_.t += ms / 1000.0; }
	bool hung = false;

private:
	struct Key
	{
		double at;
		std::string name;
	};
	FakeClock &clock_;
	double limit_;
	std::vector<Key> keys_;
};

// Every picture and redraw, with the clock's time, the line, and what the
// picture is: its luma at a spot, the highlight and whether a subpicture
// is drawn. `cost` seconds pass on the clock with each picture shown: a
// slow machine.
class RecordingVideoOut : public VideoOut
{
public:
	struct Shown
	{
		double at;
		bool picture;        // a new picture; else a redraw
		double film;         // the picture's film time (filmTime()), -1 unknown
		double heard;        // the film time heard then (heardTime()), -1 none
		int luma;            // at (40, 40) of the decoded picture
		std::string line;
		bool highlight;
		uint32_t highlightColours[4];  // 0xAARRGGBB of the subpicture's codes 0-3
		bool subpicture;
	};
	explicit RecordingVideoOut(FakeClock &clock) : clock_(clock) {}
	std::vector<Shown> shown;
	double cost = 0;
	std::function<double()> filmTime, heardTime;

	void show(const AVFrame *frame, bool, const std::string &line) override
	{
		luma_ = frame->data[0] && frame->height > 40 ? frame->data[0][40 * frame->linesize[0] + 40] : -1;
		record(true, line);
		clock_.t += cost;
	}
	void redraw(const std::string &line) override { record(false, line); }
	void flush(const std::string &) override {}
	void reset() override {}
	void setSubpicture(const Subpicture &subpicture) override { subpicture_ = !subpicture.empty(); }
	void setHighlight(bool on, int, int, int, int, const uint32_t *colours) override
	{
		highlight_ = on;
		for (int i = 0; i < 4; ++i)
			highlightColours_[i] = on && colours ? colours[i] : 0;
	}

	// The pictures alone, in order.
	std::vector<Shown> pictures() const
	{
		std::vector<Shown> out;
		for (const Shown &s : shown)
			if (s.picture)
				out.push_back(s);
		return out;
	}

private:
	FakeClock &clock_;
	int luma_ = -1;
	bool highlight_ = false, subpicture_ = false;
	uint32_t highlightColours_[4] = {0, 0, 0, 0};
	void record(bool picture, const std::string &line)
	{
		Shown s{clock_.t, picture, filmTime ? filmTime() : -1, heardTime ? heardTime() : -1, luma_, line, highlight_, {}, subpicture_};
		std::copy(highlightColours_, highlightColours_ + 4, s.highlightColours);
		shown.push_back(s);
	}
};

// A card that plays what it is handed from the moment the first piece
// comes, at the clock's pace, and stops hearing when it runs dry.
class FakeSoundCard : public SoundSink
{
public:
	explicit FakeSoundCard(FakeClock &clock) : clock_(clock) {}
	void play(const AVFrame *frame, double seconds) override
	{
		if (frame->sample_rate <= 0)
			return;
		if (!playing_)
		{
			playing_ = true;
			firstFilm_ = seconds;
			startedAt_ = clock_.t;
		}
		queuedUntil_ = std::max(queuedUntil_, seconds + (double)frame->nb_samples / frame->sample_rate);
		handed += frame->nb_samples;
	}
	bool clock(double *seconds) const override
	{
		if (!playing_ || paused_)
			return false;
		double heard = firstFilm_ + (clock_.t - startedAt_);
		if (heard >= queuedUntil_)
			return false;  // run dry: nothing is heard
		*seconds = heard;
		return true;
	}
	void pause(bool paused) override
	{
		if (paused == paused_)
			return;
		paused_ = paused;
		if (paused)
			pausedAt_ = clock_.t;
		else
			startedAt_ += clock_.t - pausedAt_;
	}
	void flush() override
	{
		playing_ = false;
		queuedUntil_ = -1;
	}
	long handed = 0;  // samples

private:
	FakeClock &clock_;
	bool playing_ = false, paused_ = false;
	double firstFilm_ = 0, startedAt_ = 0, pausedAt_ = 0, queuedUntil_ = -1;
};

#endif
