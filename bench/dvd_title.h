#ifndef BENCH_DVD_TITLE_H
#define BENCH_DVD_TITLE_H

#include <stdint.h>

#include <string>
#include <vector>

#include <dvdread/dvd_reader.h>

#include "block_source.h"

// One disc (a DVD folder, an ISO image or a drive) read with libdvdread:
// its titles, and the bytes of one title's video objects in playing order,
// chapter by chapter. Only the bench reads a disc this way, to time the
// decoder on a title without the disc's program; the player follows the
// program through DiscNavigator.
class DvdTitle : public BlockSource
{
public:
	DvdTitle() = default;
	~DvdTitle();
	DvdTitle(const DvdTitle &) = delete;
	DvdTitle &operator=(const DvdTitle &) = delete;

	// Opens the disc and reads its title table; false with a message for
	// the viewer.
	bool openDisc(const std::string &path, std::string *error);
	int titleCount() const { return (int)titles_.size(); }

	// Selects title `number` (1-based) at its first chapter; false with a
	// message when it cannot be played.
	bool selectTitle(int number, std::string *error);
	int title() const { return title_; }
	int chapterCount() const { return (int)chapters_.size(); }
	// The chapter of the next byte read (1-based).
	int chapter() const;
	// Continues reading at the start of chapter `number` (1-based).
	void seekChapter(int number);

	// Pictures a second and whether the pictures are 16:9 (else 4:3), as
	// the title set declares them.
	double frameRate() const { return frameRate_; }
	bool wide() const { return wide_; }
	// The title's length, and where chapter `number` starts, in seconds.
	double seconds() const;
	double chapterStart(int number) const;

	// Reads the next bytes of the title (whole 2048-byte blocks); 0 at the
	// end of the title, -1 on a read error.
	int read(uint8_t *buf, int size) override;

private:
	struct Cell { uint32_t first, last; double seconds; };
	struct Chapter { size_t firstCell; double start; };
	dvd_reader_t *dvd_ = 0;
	dvd_file_t *vobs_ = 0;
	std::vector<int> titles_;  // title set number of each title
	std::vector<int> titleNumbers_;  // its number within the title set
	int title_ = 0;
	std::vector<Cell> cells_;
	std::vector<Chapter> chapters_;
	size_t cell_ = 0;
	uint32_t sector_ = 0;  // next sector within cells_[cell_]
	double frameRate_ = 25;
	bool wide_ = false;
	void closeTitle();
};

#endif
