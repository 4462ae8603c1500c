#include "playback.h"

#include <stdio.h>

#include "dvd_title.h"
#include "picture_output.h"
#include "remote_control_pipe.h"
#include "sound_output.h"
#include "title_decoder.h"

namespace
{
// How long the on-screen line stays after a key.
const auto lineShown = std::chrono::seconds(3);
// A picture later than this is dropped rather than shown.
const auto tooLate = std::chrono::milliseconds(80);

std::string clockText(double seconds)
{
	int s = seconds < 0 ? 0 : (int)seconds;
	char buf[32];
	snprintf(buf, sizeof buf, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
	return buf;
}
}

Playback::Playback(DvdTitle &disc, PictureOutput &pictures, RemoteControlPipe &keys, SoundOutput *sound)
	: disc_(disc), pictures_(pictures), keys_(keys), sound_(sound)
{
}

Playback::~Playback()
{
	delete decoder_;
}

void Playback::resetClock()
{
	start_ = Clock::now();
	frames_ = 0;
}

bool Playback::jumpTo(int title, int chapter)
{
	if (title != disc_.title() && !disc_.selectTitle(title, &error_))
		return false;
	disc_.seekChapter(chapter);
	baseSeconds_ = disc_.chapterStart(disc_.chapter());
	if (!decoder_)
		decoder_ = new TitleDecoder(disc_, sound_ != 0);
	if (!decoder_->open(&error_))
		return false;
	if (sound_)
		sound_->stop();
	resetClock();
	++jumps_;
	return true;
}

std::string Playback::line()
{
	if (!paused_ && Clock::now() >= lineUntil_)
		return std::string();
	double now = baseSeconds_ + frames_ / disc_.frameRate();
	std::string text = "Title " + std::to_string(disc_.title()) + "/" + std::to_string(disc_.titleCount()) +
		"  Chapter " + std::to_string(disc_.chapter()) + "/" + std::to_string(disc_.chapterCount()) + "  " +
		clockText(now) + " / " + clockText(disc_.seconds());
	return paused_ ? text + "  Paused" : text;
}

void Playback::handleKey(const std::string &key)
{
	lineUntil_ = Clock::now() + lineShown;
	int title = disc_.title(), chapter = disc_.chapter();
	if (key == "EXIT")
		stop_ = true;
	else if (key == "OK")
	{
		paused_ = !paused_;
		if (sound_)
			sound_->stop();
		if (!paused_)  // the clock goes on from the picture shown
			start_ = Clock::now() - std::chrono::microseconds((long)(frames_ * 1e6 / disc_.frameRate()));
	}
	else if ((key == "LEFT" && chapter > 1) || (key == "RIGHT" && chapter < disc_.chapterCount()))
	{
		if (!jumpTo(title, key == "LEFT" ? chapter - 1 : chapter + 1))
			stop_ = true;
	}
	else if ((key == "UP" && title < disc_.titleCount()) || (key == "DOWN" && title > 1))
	{
		if (!jumpTo(key == "UP" ? title + 1 : title - 1, 1))
			stop_ = true;
	}
	pictures_.redraw(line());
}

bool Playback::waitUntil(Clock::time_point due)
{
	for (;;)
	{
		auto now = Clock::now();
		if (now >= due && !paused_)
			return true;
		int ms = paused_ ? 1000 : (int)std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1;
		std::string key = keys_.readKey(ms);
		if (key.empty())
			continue;
		long jumps = jumps_;
		bool wasPaused = paused_;
		handleKey(key);
		if (stop_ || jumps_ != jumps || paused_ != wasPaused)
			return false;
	}
}

int Playback::run(int number)
{
	if (!jumpTo(number, 1))
		return 1;
	while (!stop_)
	{
		if (paused_)
		{
			waitUntil(Clock::now());  // until a key resumes, jumps or stops
			continue;
		}
		TitleDecoder::Result r = decoder_->next();
		if (r == TitleDecoder::End)
			return 0;
		if (r == TitleDecoder::Failed)
		{
			error_ = decoder_->error();
			return 1;
		}
		if (r == TitleDecoder::Sound)
		{
			if (sound_)
				sound_->play(decoder_->frame());
			continue;
		}
		auto due = start_ + std::chrono::microseconds((long)(frames_ * 1e6 / disc_.frameRate()));
		if (paced && !waitUntil(due))
			continue;  // stopped, paused or jumped: this picture is from before
		if (!paced)
		{
			std::string key = keys_.readKey(0);
			if (!key.empty())
				handleKey(key);
		}
		++frames_;
		if (paced && Clock::now() > due + tooLate)
			++dropped_;
		else
		{
			pictures_.show(decoder_->frame(), disc_.wide(), line());
			++shown_;
		}
	}
	return 0;
}
