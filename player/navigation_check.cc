#include "navigation_check.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

namespace
{
// Each program starts at a cell of the chain, and cells exist where
// programs do.
bool chainIsSound(const pgc_t *pgc)
{
	if (!pgc || pgc->nr_of_programs == 0)
		return true;
	if (!pgc->program_map || !pgc->cell_playback || pgc->nr_of_cells == 0)
		return false;
	for (int p = 0; p < pgc->nr_of_programs; ++p)
		if (pgc->program_map[p] < 1 || pgc->program_map[p] > pgc->nr_of_cells)
			return false;
	return true;
}

bool tableIsSound(const pgcit_t *table)
{
	if (!table)
		return true;
	for (int i = 0; i < table->nr_of_pgci_srp; ++i)
		if (table->pgci_srp && !chainIsSound(table->pgci_srp[i].pgc))
			return false;
	return true;
}

bool menusAreSound(const pgci_ut_t *menus)
{
	if (!menus || !menus->lu)
		return true;
	for (int i = 0; i < menus->nr_of_lus; ++i)
		if (!tableIsSound(menus->lu[i].pgcit))
			return false;
	return true;
}

bool ifoIsSound(const ifo_handle_t *ifo)
{
	return chainIsSound(ifo->first_play_pgc) && menusAreSound(ifo->pgci_ut) && tableIsSound(ifo->vts_pgcit);
}
}

bool checkNavigationData(const std::string &path, std::string *why)
{
	dvd_reader_t *dvd = DVDOpen(path.c_str());
	if (!dvd)
		return true;
	bool sound = true;
	int titleSets = 0;
	if (ifo_handle_t *vmg = ifoOpen(dvd, 0))
	{
		sound = ifoIsSound(vmg);
		titleSets = vmg->vmgi_mat ? vmg->vmgi_mat->vmg_nr_of_title_sets : 0;
		ifoClose(vmg);
	}
	for (int n = 1; sound && n <= titleSets && n <= 99; ++n)
		if (ifo_handle_t *vts = ifoOpen(dvd, n))
		{
			sound = ifoIsSound(vts);
			ifoClose(vts);
		}
	DVDClose(dvd);
	if (!sound)
		*why = "its navigation data is damaged (a program names no cell)";
	return sound;
}
