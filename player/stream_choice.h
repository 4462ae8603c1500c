#ifndef PLAYER_STREAM_CHOICE_H
#define PLAYER_STREAM_CHOICE_H

class DiscNavigator;

// Which audio and subpicture streams are heard and shown: the disc's own
// choice, in the viewer's language where the disc has it, until the viewer
// picks one with GREEN (the next audio stream) or YELLOW (the subtitles:
// off, each stream, off again). A pick stands while the place has that
// stream; the disc's later changes (a languages menu's button, a title's
// pre command) are followed where the viewer has not picked.
class StreamChoice
{
public:
	// The disc went to a new stretch: its streams may differ.
	void newStretch(DiscNavigator &disc);
	// Whether the disc's program changed its streams since last followed.
	bool discChanged(const DiscNavigator &disc) const;
	// Follows the disc's own choice where the viewer has not picked.
	void followDisc(DiscNavigator &disc);
	// GREEN: the next audio stream, round; false where there is one.
	bool nextAudio(DiscNavigator &disc);
	// YELLOW: off, each subtitle stream, off again; false where there is
	// none.
	bool nextSubtitles(DiscNavigator &disc);
	// The viewer's picks kept with a resume point (-1 audio: the disc's
	// own; -1 subtitles: off).
	void restore(int audio, int subtitle);

	// The audio stream to decode (-1: the first met).
	int audio() const { return audio_; }
	// The viewer's audio pick, or -1 where the disc chose.
	int pickedAudio() const { return audioPicked_ ? audio_ : -1; }
	// The subtitles shown (-1: off, the forced ones only).
	int subtitle() const { return subtitle_; }
	// The subpicture stream to decode: the subtitles shown, else the
	// disc's own stream (its forced subtitles and a menu's buttons always
	// show).
	int subpictureStream(DiscNavigator &disc) const;

private:
	int audio_ = -1;
	bool audioPicked_ = false;
	int subtitle_ = -1;
	bool subtitlePicked_ = false;
	int version_ = -1;  // the disc's stream changes followed so far
};

#endif
