/*
 * Keeps the audio and subtitle stream numbers to decode, weighing the disc's own choice against
 * the viewer's picks held in the picked flags. version_ stores the disc's streamVersion at the
 * last follow, so discChanged tells the caller when followDisc is due.
 */
#include "stream_choice.h"

#include <algorithm>
#include <vector>

#include "disc_navigator.h"

namespace
{
bool has(const std::vector<int> &streams, int number)
{
	return std::find(streams.begin(), streams.end(), number) != streams.end();
}
}

void StreamChoice::newStretch(DiscNavigator &disc)
{
	// A pick survives only while the new stretch offers that stream.
	if (!audioPicked_ || !has(disc.audioStreams(), audio_))
	{
		audio_ = disc.viewersAudioStream();
		audioPicked_ = false;
	}
	if (subtitle_ >= 0 && !has(disc.subtitleStreams(), subtitle_))
	{
		subtitle_ = -1;
		subtitlePicked_ = false;
	}
	followDisc(disc);
}

bool StreamChoice::discChanged(const DiscNavigator &disc) const
{
	return disc.streamVersion() != version_;
}

void StreamChoice::followDisc(DiscNavigator &disc)
{
	version_ = disc.streamVersion();
	if (!audioPicked_)
	{
		int audio = disc.viewersAudioStream();
		// A -1 from the disc keeps the previous audio stream.
		if (audio >= 0)
			audio_ = audio;
	}
	if (!subtitlePicked_)
		subtitle_ = disc.viewersSubtitleStream();
}

bool StreamChoice::nextAudio(DiscNavigator &disc)
{
	std::vector<int> audio = disc.audioStreams();
	if (audio.size() < 2)
		return false;
	auto at = std::find(audio.begin(), audio.end(), audio_);
	// With streams {0,2,3}: 2 gives 3, 3 wraps to 0, and a stream not listed gives 0.
	audio_ = at == audio.end() || at + 1 == audio.end() ? audio.front() : *(at + 1);
	audioPicked_ = true;
	return true;
}

bool StreamChoice::nextSubtitles(DiscNavigator &disc)
{
	std::vector<int> subtitles = disc.subtitleStreams();
	if (subtitles.empty())
		return false;
	auto at = std::find(subtitles.begin(), subtitles.end(), subtitle_);
	// With streams {1,4}: off gives 1, 1 gives 4, and 4 gives -1 (off).
	subtitle_ = at == subtitles.end() ? subtitles.front() : at + 1 == subtitles.end() ? -1 : *(at + 1);
	subtitlePicked_ = true;
	return true;
}

void StreamChoice::restore(int audio, int subtitle)
{
	audio_ = audio;
	audioPicked_ = audio >= 0;
	subtitle_ = subtitle;
	// Subtitles always count as picked, so a restored -1 stays off instead of following the disc.
	subtitlePicked_ = true;
}

int StreamChoice::subpictureStream(DiscNavigator &disc) const
{
	int active = disc.activeSubpictureStream();
	return subtitle_ >= 0 ? subtitle_ : active >= 0 ? active : 0;
}
