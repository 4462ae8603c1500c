// The player's side of resuming a film: the offer on the line at the start,
// its answer, and where EXIT stopped; and the viewer's language for sound.

#include <stdio.h>

#include "disc_navigator.h"
#include "playback.h"
#include "player_settings.h"

void Playback::offerResume(const ResumePoint &point)
{
	offered_ = point;
	offering_ = point.title > 0;
	offerUntil_ = Clock::now() + std::chrono::milliseconds(resumeOfferMs);
	lineUntil_ = offerUntil_;
}

bool Playback::offerShown() const
{
	return offering_ && Clock::now() < offerUntil_;
}

std::string Playback::offerText() const
{
	int s = (int)offered_.seconds;
	char text[96];
	snprintf(text, sizeof text, "Resume Title %d Ch %d %d:%02d:%02d?  OK: resume", offered_.title, offered_.chapter,
	         s / 3600, s / 60 % 60, s % 60);
	return text;
}

bool Playback::answerOffer(const std::string &key)
{
	if (!offerShown())
	{
		offering_ = false;
		return false;
	}
	offering_ = false;
	if (key != "OK")
		return key != "EXIT";  // from the start; EXIT still stops
	if (disc_.resumeAt(offered_.title, offered_.chapter, offered_.seconds))
	{
		jumped();
		// The streams as they were; chooseStreams keeps them where the
		// place has them.
		audio_ = offered_.audio;
		audioChosen_ = offered_.audio >= 0;
		subtitle_ = offered_.subtitle;
		subtitleChosen_ = true;
	}
	lineUntil_ = Clock::now() + std::chrono::seconds(3);
	return true;
}

void Playback::noteStop()
{
	stoppedInTitle_ = false;
	if (disc_.inMenu() || disc_.title() <= 0 || !disc_.streamsKnown())
		return;
	stoppedAt_.title = disc_.title();
	stoppedAt_.chapter = disc_.chapter();
	// The title's time of the blocks read last: the pictures' own times
	// run on across a title's joins and jumps, the title's do not.
	stoppedAt_.seconds = disc_.seconds();
	stoppedAt_.audio = audioChosen_ ? audio_ : -1;
	stoppedAt_.subtitle = subtitle_;
	stoppedInTitle_ = stoppedAt_.chapter > 0;
}

bool Playback::stoppedAt(ResumePoint *point) const
{
	if (!stoppedInTitle_)
		return false;
	*point = stoppedAt_;
	return true;
}

int Playback::viewersAudio()
{
	std::vector<int> streams = disc_.audioStreams();
	std::vector<std::string> languages;
	for (int stream : streams)
		languages.push_back(disc_.audioLanguage(stream));
	return audioStreamFor(streams, languages, disc_.defaultAudioStream(), disc_.viewerLanguage());
}
