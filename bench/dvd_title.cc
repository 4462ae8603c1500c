/*
 * Reads a disc with libdvdread for the bench: openDisc fills two parallel vectors from the title
 * table, where index t holds title t+1's title set and its number within that set. selectTitle
 * turns that title's chapter table and program chains into a flat list of cells in playing order,
 * with each chapter pointing at its first cell, and then opens the title set's video objects. read
 * and seekChapter share the cursor cell_ and sector_ over those cells, so openDisc must come
 * before selectTitle, and selectTitle before either of them.
 */
#include "dvd_title.h"

#include <algorithm>

#include <dvdread/ifo_read.h>

namespace
{
// Packed BCD: 0x59 gives 5*10 + 9 = 59.
int bcd(unsigned v)
{
	return (int)((v >> 4) * 10 + (v & 0x0f));
}

double timeSeconds(const dvd_time_t &t)
{
	// The top two bits of frame_u pick the rate (3 is 29.97, otherwise 25), and its low six bits
	// hold the frame count in BCD; hour 0x01, minute 0x02, second 0x03, frame 0x12 at 25 gives
	// 3723 + 12/25 = 3723.48 s.
	double fps = (t.frame_u >> 6) == 3 ? 30000.0 / 1001 : 25;
	return bcd(t.hour) * 3600 + bcd(t.minute) * 60 + bcd(t.second) + bcd(t.frame_u & 0x3f) / fps;
}
}

DvdTitle::~DvdTitle()
{
	// The title's file is closed before the reader it was opened from.
	closeTitle();
	if (dvd_)
		DVDClose(dvd_);
}

bool DvdTitle::openDisc(const std::string &path, std::string *error)
{
	dvd_ = DVDOpen(path.c_str());
	if (!dvd_)
	{
		*error = "No DVD can be read from " + path;
		return false;
	}
	ifo_handle_t *vmg = ifoOpen(dvd_, 0);
	// A table with no titles fails here, so a successful open always has titleCount() of at least
	// 1.
	if (!vmg || !vmg->tt_srpt || vmg->tt_srpt->nr_of_srpts == 0)
	{
		if (vmg)
			ifoClose(vmg);
		*error = "The disc in " + path + " has no readable title table (VIDEO_TS.IFO)";
		return false;
	}
	for (int t = 0; t < vmg->tt_srpt->nr_of_srpts; ++t)
	{
		titles_.push_back(vmg->tt_srpt->title[t].title_set_nr);
		titleNumbers_.push_back(vmg->tt_srpt->title[t].vts_ttn);
	}
	ifoClose(vmg);
	return true;
}

void DvdTitle::closeTitle()
{
	if (vobs_)
		DVDCloseFile(vobs_);
	vobs_ = 0;
	cells_.clear();
	chapters_.clear();
	cell_ = 0;
	sector_ = 0;
}

bool DvdTitle::selectTitle(int number, std::string *error)
{
	closeTitle();
	if (number < 1 || number > titleCount())
	{
		*error = "The disc has no title " + std::to_string(number);
		return false;
	}
	// Every number below comes from the disc and is checked before use.
	int vtsN = titles_[number - 1], ttn = titleNumbers_[number - 1];
	ifo_handle_t *vts = vtsN >= 1 && vtsN <= 99 ? ifoOpen(dvd_, vtsN) : 0;
	if (!vts || !vts->vtsi_mat || !vts->vts_ptt_srpt || !vts->vts_pgcit || ttn < 1 ||
	    ttn > vts->vts_ptt_srpt->nr_of_srpts)
	{
		if (vts)
			ifoClose(vts);
		*error = "Title " + std::to_string(number) + " cannot be read (title set " + std::to_string(vtsN) + ")";
		return false;
	}
	// Video format 0 is taken as 29.97 pictures a second and any other value as 25; aspect code 3
	// is 16:9.
	frameRate_ = vts->vtsi_mat->vts_video_attr.video_format == 0 ? 30000.0 / 1001 : 25;
	wide_ = vts->vtsi_mat->vts_video_attr.display_aspect_ratio == 3;
	const ttu_t &ptts = vts->vts_ptt_srpt->title[ttn - 1];
	double start = 0;
	for (int c = 0; c < ptts.nr_of_ptts; ++c)
	{
		int pgcn = ptts.ptt[c].pgcn, pgn = ptts.ptt[c].pgn;
		if (pgcn < 1 || pgcn > vts->vts_pgcit->nr_of_pgci_srp)
			continue;
		const pgc_t *pgc = vts->vts_pgcit->pgci_srp[pgcn - 1].pgc;
		if (!pgc || pgn < 1 || pgn > pgc->nr_of_programs || !pgc->cell_playback || !pgc->program_map)
			continue;
		// A chapter runs from its program's entry cell to the next
		// program's, or to the end of the chain. An entry cell outside the
		// chain (a hostile or broken disc) makes no chapter.
		int firstCell = pgc->program_map[pgn - 1];
		if (firstCell < 1 || firstCell > pgc->nr_of_cells)
			continue;
		// With program_map {1,4,6} and 7 cells, program 2 covers cells 4 and 5, and program 3
		// covers cells 6 and 7.
		int endCell = pgn < pgc->nr_of_programs ? pgc->program_map[pgn] : pgc->nr_of_cells + 1;
		Chapter chapter = {cells_.size(), start};
		// The bound on nr_of_cells keeps an end cell read from the disc from going past
		// cell_playback.
		for (int k = firstCell; k < endCell && k <= pgc->nr_of_cells; ++k)
		{
			const cell_playback_t &cell = pgc->cell_playback[k - 1];
			// Of an angle block only the first angle is played.
			if (cell.block_type == 1 && cell.block_mode != 1)
				continue;
			double seconds = timeSeconds(cell.playback_time);
			cells_.push_back({cell.first_sector, cell.last_sector, seconds});
			start += seconds;
		}
		// A chapter whose cells were all skipped is dropped, so every firstCell indexes cells_.
		if (cells_.size() > chapter.firstCell)
			chapters_.push_back(chapter);
	}
	ifoClose(vts);
	vobs_ = cells_.empty() ? 0 : DVDOpenFile(dvd_, vtsN, DVD_READ_TITLE_VOBS);
	if (!vobs_)
	{
		closeTitle();
		*error = "Title " + std::to_string(number) + " has no video to play";
		return false;
	}
	title_ = number;
	seekChapter(1);
	return true;
}

int DvdTitle::chapter() const
{
	int current = 1;
	// Chapters are in rising firstCell order, so the last one at or before cell_ wins; past the
	// end, that is the last chapter.
	for (size_t c = 0; c < chapters_.size(); ++c)
		if (chapters_[c].firstCell <= cell_)
			current = (int)c + 1;
	return current;
}

void DvdTitle::seekChapter(int number)
{
	if (chapters_.empty())
		return;
	// Clamps the number, so 0 becomes 1 and 99 on a 5-chapter title becomes 5.
	number = number < 1 ? 1 : number > chapterCount() ? chapterCount() : number;
	cell_ = chapters_[number - 1].firstCell;
	sector_ = cells_[cell_].first;
}

double DvdTitle::seconds() const
{
	double total = 0;
	for (const Cell &c : cells_)
		total += c.seconds;
	return total;
}

double DvdTitle::chapterStart(int number) const
{
	return number >= 1 && number <= chapterCount() ? chapters_[number - 1].start : 0;
}

int DvdTitle::read(uint8_t *buf, int size)
{
	// Only whole blocks are read, so a size under 2048 returns 0.
	int blocks = size / DVD_VIDEO_LB_LEN, done = 0;
	while (done < blocks && cell_ < cells_.size())
	{
		const Cell &cell = cells_[cell_];
		if (sector_ > cell.last)
		{
			if (++cell_ < cells_.size())
				sector_ = cells_[cell_].first;
			continue;
		}
		// Cell 100..199 with sector_ 150 and 64 blocks left reads min(50, 64) = 50 blocks.
		int count = (int)std::min<uint32_t>(cell.last - sector_ + 1, (uint32_t)(blocks - done));
		ssize_t got = DVDReadBlocks(vobs_, (int)sector_, (size_t)count, buf + (size_t)done * DVD_VIDEO_LB_LEN);
		// A short failure after some blocks still returns those bytes; -1 only when nothing was
		// read.
		if (got <= 0)
			return done > 0 ? done * DVD_VIDEO_LB_LEN : -1;
		sector_ += (uint32_t)got;
		done += (int)got;
	}
	return done * DVD_VIDEO_LB_LEN;
}
