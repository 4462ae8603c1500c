#ifndef PLAYER_DISC_NAVIGATOR_H
#define PLAYER_DISC_NAVIGATOR_H

#include <stdint.h>

#include <atomic>
#include <string>
#include <vector>

#include "block_source.h"
#include "remote_keys.h"

struct dvdnav_s;

// The disc as its own navigation program plays it, through libdvdnav: the
// first-play program, pre, post and cell commands, menus and their buttons,
// still frames and waits. read() hands the decoder the blocks of one
// stretch that plays without a break; at a break (a still frame, a wait, a
// jump to another place or title set, the program's end) it answers 0 and
// breakKind() says which break it is. The player deals with it and calls
// skipStill(), skipWait() or readOn() before reading on. (Where the viewer
// left a disc, to go on from there another day, is the player's
// ResumePoints, not this.)
class DiscNavigator : public BlockSource
{
public:
	DiscNavigator() = default;
	~DiscNavigator();
	DiscNavigator(const DiscNavigator &) = delete;
	DiscNavigator &operator=(const DiscNavigator &) = delete;

	// Looks at the disc before open(): its files (checkDiscFiles) and its
	// navigation data (checkNavigationData), as one call that the watch
	// over callStarted() sees: a file swapped for a FIFO after the first
	// look holds this call. False with the reason for the viewer.
	bool check(const std::string &path, std::string *error);

	// Opens a DVD folder, an ISO image or a drive; false with a message
	// for the viewer. `language` (ISO 639, "de") is the viewer's: the
	// disc's menus, sound and subtitles in it where the disc has them.
	bool open(const std::string &path, std::string *error, const std::string &language = "en");

	// The disc's identity (libdvdread's disc ID over its IFO files, the
	// same for a copy): 32 hex digits, or "" when it cannot be read.
	const std::string &discId() const { return discId_; }

	int read(uint8_t *buf, int size) override;

	enum Break { None, Still, Wait, Jump, End, Failed };
	Break breakKind() const { return breakKind_; }
	// Why the disc cannot go on (after Failed).
	const std::string &error() const { return error_; }
	// A still frame's length in seconds; 255 means until a button is
	// activated.
	int stillSeconds() const { return stillSeconds_; }
	// Ends a still frame or a wait and reads on.
	void skipStill();
	void skipWait();
	// Reads on after any other break; a failure stays (a refused button
	// fails the disc while the player still holds a still frame).
	void readOn()
	{
		if (breakKind_ != Failed)
			breakKind_ = None;
	}

	// A navigation program that loops without reaching a block is cut off
	// after this many steps (read() then fails).
	static constexpr long maxStepsWithoutBlock = 10000;

	// Whether the current place shows buttons (a menu).
	bool hasButtons();
	// Moves the selection along the disc's button links: remoteUp,
	// remoteDown, remoteLeft or remoteRight. True when the button moved onto acts at once
	// (auto-action): the disc then goes elsewhere as after activate().
	bool moveSelection(RemoteKey direction);
	// Activates the selected button.
	void activate();
	// The selected button's rectangle (in 720x576 picture coordinates) and
	// its four colours 0xAARRGGBB for the subpicture's pixel codes 0-3,
	// those of a selected button or, with `activated`, of one being
	// pressed; false when no button is selected.
	bool highlight(int *x0, int *y0, int *x1, int *y1, uint32_t colours[4], bool activated = false);
	// The program chain's 16 subpicture colours as 0xRRGGBB.
	const uint32_t *palette() const { return palette_; }
	// Counts changes of the palette, so a reader can tell it is new.
	int paletteVersion() const { return paletteVersion_; }

	// Where the disc is: title (0 in a menu) and chapter, their counts, and
	// the time in the title and its length in seconds.
	bool inMenu();
	int title();
	int chapter();
	int titleCount();
	int chapterCount();
	double seconds();
	double titleSeconds();

	// The audio and subpicture streams of the current place, by their
	// numbers on the disc (0-7, 0-31), in the disc's order; the one the
	// disc starts with (-1: none); a stream's language ("en"), or "" when
	// the disc does not say.
	std::vector<int> audioStreams();
	int defaultAudioStream();
	std::string audioLanguage(int number);
	// Its format as the disc declares it: "AC-3", "MPEG", "LPCM", "DTS",
	// or "" when unknown.
	std::string audioFormat(int number);
	// The audio stream in the viewer's language (else English) where the
	// disc plays its first stream as it would for anyone, or the disc's
	// own choice: a disc whose program picked another stream is followed.
	int viewersAudioStream();
	// Likewise for the subtitles the disc turns on; -1 when it shows none.
	int viewersSubtitleStream();
	std::vector<int> subtitleStreams();
	// The subpicture stream the disc itself shows (its forced subtitles, a
	// menu's buttons), or -1.
	int activeSubpictureStream();
	// Whether the disc's own program has turned the subtitles on (not only
	// its forced ones), e.g. a languages menu's button or a title's pre
	// command setting SPRM 2 to 64.
	bool discShowsSubtitles();
	// Counts the disc's changes of its audio or subpicture stream, so the
	// player can follow them.
	int streamVersion() const { return streamVersion_; }
	// Whether the place's stream details may be asked for: not between a
	// jump and its first block, when a jump the library could not finish
	// (a missing title set) leaves them undefined.
	bool streamsKnown() const { return nav_ && settled_; }
	std::string subtitleLanguage(int number);

	// The angle seen and how many the place has (1 and 1 where it has one,
	// or in a menu).
	void angles(int *current, int *count);
	// The next angle, round; false where there is only one.
	bool nextAngle();

	// The viewer's moves; each returns whether the disc went somewhere.
	bool nextChapter();
	bool previousChapter();
	bool playTitle(int number);
	// Goes to `seconds` into chapter `chapter` of title `title` (a resume).
	bool playFrom(int title, int chapter, double seconds);
	// Chapter `number` of the current title.
	bool playChapter(int number);
	// Moves `seconds` (back when below 0) within the current title, kept
	// between its start and its last seconds.
	bool seekBy(double seconds);
	bool callMenu();

	// When the library's current call began (steady clock, ms), or 0 when
	// it is not inside a call: a disc whose program loops within one call
	// never returns from it, nor does a read of a FIFO. Safe from any
	// thread.
	long long callStarted() const { return callStartedMs_; }

private:
	dvdnav_s *nav_ = 0;
	Break breakKind_ = None;
	std::string error_;
	int stillSeconds_ = 0;
	long stepsWithoutBlock_ = 0;
	uint32_t palette_[16] = {0};
	int paletteVersion_ = 0;
	int32_t titles_ = 0;
	std::string discId_;
	std::string language_ = "en";
	bool settled_ = false;        // a block was read since the last jump
	int libraryErrors_ = 0;       // errors the libraries reported
	int errorsAtBlock_ = 0;       // ... as the last block was read
	int streamVersion_ = 0;
	int skips_ = 0;               // damaged stretches skipped in a row
	int64_t skipTarget_ = -1;     // the sector the last skip went to
	enum Skip { Skipped, NothingFurther, Unreadable };
	Skip skipDamage();
	std::atomic<long long> callStartedMs_{0};  // steady clock, 0 outside a call

	struct Call;
	bool fail(const std::string &why);
};

#endif
