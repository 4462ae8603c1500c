#include "navigation_check.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

namespace
{
using Domain = NavigationDomain;

// libdvdread's messages while the check reads the IFO files. Its banner
// about the missing decryption library is dropped: nothing here decrypts,
// and DVDOpen would print it raw on the viewer's terminal at every start.
// The rest go to the player's log, one line each.
void logMessage(void *, dvd_logger_level_t level, const char *format, va_list args)
{
	char text[512];
	vsnprintf(text, sizeof text, format, args);
	if (level == DVD_LOGGER_LEVEL_DEBUG || strstr(text, "Encrypted DVD support unavailable") ||
	    strstr(text, "css library"))
		return;
	for (char *c = text; *c; ++c)
		if (*c == '\n' || *c == '\r')
			*c = ' ';
	fprintf(stderr, "vobplay: libdvdread: %s\n", text);
}
const dvd_logger_cb logger = {logMessage};

const char *const noCell = "a program names no cell";

const char *misplacedJump(const vm_cmd_t &command, Domain domain)
{
	return misplacedCommand(command.bytes, domain);
}

const char *commandsFault(const pgc_command_tbl_t *table, Domain domain)
{
	if (!table)
		return 0;
	const struct
	{
		const vm_cmd_t *commands;
		int count;
	} lists[] = {{table->pre_cmds, table->nr_of_pre}, {table->post_cmds, table->nr_of_post},
	             {table->cell_cmds, table->nr_of_cell}};
	for (const auto &list : lists)
		for (int i = 0; list.commands && i < list.count; ++i)
			if (const char *fault = misplacedJump(list.commands[i], domain))
				return fault;
	return 0;
}

// Each program starts at a cell of the chain, and cells exist where
// programs do; its commands fit where it runs.
const char *chainFault(const pgc_t *pgc, Domain domain)
{
	if (!pgc)
		return 0;
	if (pgc->nr_of_programs > 0)
	{
		if (!pgc->program_map || !pgc->cell_playback || pgc->nr_of_cells == 0)
			return noCell;
		for (int p = 0; p < pgc->nr_of_programs; ++p)
			if (pgc->program_map[p] < 1 || pgc->program_map[p] > pgc->nr_of_cells)
				return noCell;
	}
	return commandsFault(pgc->command_tbl, domain);
}

const char *tableFault(const pgcit_t *table, Domain domain)
{
	if (!table || !table->pgci_srp)
		return 0;
	for (int i = 0; i < table->nr_of_pgci_srp; ++i)
		if (const char *fault = chainFault(table->pgci_srp[i].pgc, domain))
			return fault;
	return 0;
}

const char *menusFault(const pgci_ut_t *menus, Domain domain)
{
	if (!menus || !menus->lu)
		return 0;
	for (int i = 0; i < menus->nr_of_lus; ++i)
		if (const char *fault = tableFault(menus->lu[i].pgcit, domain))
			return fault;
	return 0;
}

const char *managerFault(const ifo_handle_t *vmg)
{
	if (const char *fault = chainFault(vmg->first_play_pgc, Domain::FirstPlay))
		return fault;
	return menusFault(vmg->pgci_ut, Domain::ManagerMenu);
}

const char *titleSetFault(const ifo_handle_t *vts)
{
	if (const char *fault = menusFault(vts->pgci_ut, Domain::TitleSetMenu))
		return fault;
	return tableFault(vts->vts_pgcit, Domain::Title);
}

uint32_t be32(const std::string &d, size_t at) { return (uint32_t)(uint8_t)d[at] << 24 | (uint32_t)(uint8_t)d[at + 1] << 16 | (uint32_t)(uint8_t)d[at + 2] << 8 | (uint8_t)d[at + 3]; }
uint16_t be16(const std::string &d, size_t at) { return (uint16_t)((uint8_t)d[at] << 8 | (uint8_t)d[at + 1]); }

// An IFO file's whole sectors through libdvdread's own file access (a
// folder or an image alike), one at a time: it reads nothing of a request
// that runs past the file's end. False where it has none. Navigation files
// are small: what lies past 16 MiB is not read.
bool readInfoFile(dvd_reader_t *dvd, int titleSet, bool backup, std::string *bytes)
{
	dvd_file_t *file = DVDOpenFile(dvd, titleSet, backup ? DVD_READ_INFO_BACKUP_FILE : DVD_READ_INFO_FILE);
	if (!file)
		return false;
	bytes->clear();
	char block[2048];
	ssize_t n;
	while (bytes->size() < (16u << 20) && (n = DVDReadBytes(file, block, sizeof block)) > 0)
		bytes->append(block, (size_t)n);
	DVDCloseFile(file);
	return true;
}

// Whether the header of an IFO file (the disc's VIDEO_TS.IFO for title set
// 0, else VTS_nn_0.IFO) fits the file: its own length, and every table it
// points to, header and stated length, inside the bytes the file holds.
// libdvdread trusts these and frees what it read twice when a table is cut
// off, so a file cut short (a copy broken off, a bad burn) must never
// reach it. 0 when it fits, else why not.
const char *infoFileFault(const std::string &d, int titleSet)
{
	const size_t size = d.size();
	const char *const cut = "a navigation file is cut short";
	if (size < 2048)
		return cut;
	if (d.compare(0, 12, titleSet == 0 ? "DVDVIDEO-VMG" : "DVDVIDEO-VTS") != 0)
		return "a navigation file is not one";
	// The file's last sector, and the header's last byte.
	if (((uint64_t)be32(d, 0x1C) + 1) * 2048 > size || be32(d, 0x80) >= 2048)
		return cut;
	// The tables, by the sector each starts at (0: none); each starts with
	// its last byte's offset at 4 (the VOBU address maps at 0).
	static const unsigned managerTables[] = {0xC4, 0xC8, 0xCC, 0xD0, 0xD8, 0xDC};
	static const unsigned titleSetTables[] = {0xC8, 0xCC, 0xD0, 0xD4, 0xD8, 0xDC, 0xE0, 0xE4};
	const unsigned *tables = titleSet == 0 ? managerTables : titleSetTables;
	const size_t count = titleSet == 0 ? sizeof managerTables / sizeof *managerTables
	                                   : sizeof titleSetTables / sizeof *titleSetTables;
	for (size_t i = 0; i < count; ++i)
	{
		const uint64_t at = (uint64_t)be32(d, tables[i]) * 2048;
		if (at == 0)
			continue;
		if (at + 8 > size)
			return cut;
		const bool addressMap = tables[i] == 0xDC || tables[i] == 0xE4;
		if (at + be32(d, (size_t)at + (addressMap ? 0 : 4)) + 1 > size)
			return cut;
	}
	// The first play program's header.
	const uint32_t firstPlay = titleSet == 0 ? be32(d, 0x84) : 0;
	if (firstPlay != 0 && (uint64_t)firstPlay + 0xEC > size)
		return cut;
	return 0;
}

// The IFO file of title set `n`, or where it fails, its backup, which
// libdvdread reads in its place: the fault of both, 0 where either is
// whole. `titleSets` gets the manager's count of title sets.
std::string infoFilesFault(dvd_reader_t *dvd, int n, int *titleSets)
{
	std::string fault;
	for (bool backup : {false, true})
	{
		std::string bytes;
		if (!readInfoFile(dvd, n, backup, &bytes))
		{
			continue;  // a missing file is libdvdnav's to report
		}
		if (const char *f = infoFileFault(bytes, n))
		{
			fault = f;
			continue;
		}
		if (titleSets)
			*titleSets = be16(bytes, 0x3E);
		return std::string();
	}
	return fault;
}
}

bool checkNavigationData(const std::string &path, std::string *why)
{
	dvd_reader_t *dvd = DVDOpen2(0, &logger, path.c_str());
	if (!dvd)
		return true;
	// Each IFO file's shape first, before libdvdread parses any of them.
	int titleSets = 0;
	std::string fault = infoFilesFault(dvd, 0, &titleSets);
	for (int n = 1; fault.empty() && n <= titleSets && n <= 99; ++n)
		fault = infoFilesFault(dvd, n, 0);
	if (!fault.empty())
	{
		DVDClose(dvd);
		*why = "its navigation data is damaged (" + fault + ")";
		return false;
	}
	titleSets = 0;
	if (ifo_handle_t *vmg = ifoOpen(dvd, 0))
	{
		if (const char *f = managerFault(vmg))
			fault = f;
		titleSets = vmg->vmgi_mat ? vmg->vmgi_mat->vmg_nr_of_title_sets : 0;
		// libdvdnav opens whatever title set a title names: each one a
		// title reaches must be one the check walks below.
		if (fault.empty() && titleSets == 0)
			fault = "it declares no title sets";
		const tt_srpt_t *titles = vmg->tt_srpt;
		for (int t = 0; fault.empty() && titles && titles->title && t < titles->nr_of_srpts; ++t)
		{
			const int set = titles->title[t].title_set_nr;
			if (set < 1 || set > titleSets)
				fault = "title " + std::to_string(t + 1) + " is in title set " + std::to_string(set) + " of " +
				        std::to_string(titleSets);
		}
		ifoClose(vmg);
	}
	for (int n = 1; fault.empty() && n <= titleSets && n <= 99; ++n)
		if (ifo_handle_t *vts = ifoOpen(dvd, n))
		{
			if (const char *f = titleSetFault(vts))
				fault = f;
			// A title set whose film is an empty file: libdvdnav finds no
			// picture in it and goes back to the menu without a word.
			dvd_stat_t film;
			if (fault.empty() && vts->vts_pgcit && vts->vts_pgcit->nr_of_pgci_srp > 0 &&
			    DVDFileStat(dvd, n, DVD_READ_TITLE_VOBS, &film) == 0 && film.size == 0)
				fault = "the film of title set " + std::to_string(n) + " is an empty file";
			ifoClose(vts);
		}
	DVDClose(dvd);
	if (!fault.empty())
		*why = "its navigation data is damaged (" + fault + ")";
	return fault.empty();
}

// The jumps and calls between the disc's parts, and where the format
// allows each. A disc that breaks these is made by hand: libdvdnav asserts
// on them, which ends the player. Links within a part are allowed anywhere.
const char *misplacedCommand(const uint8_t b[8], NavigationDomain domain)
{
	if ((b[0] >> 5) != 1 || !(b[0] & 0x10))  // not the jump and call group
		return 0;
	const bool manager = domain == NavigationDomain::FirstPlay || domain == NavigationDomain::ManagerMenu;
	switch (b[1] & 0x0F)
	{
	case 2:  // to a title of the disc: from the disc's own parts only
		return manager ? 0 : "a jump to a title from inside a title set";
	case 3:  // to a title, or a chapter, of this title set: there is none
	case 5:
		return manager ? "a jump within a title set from outside any" : 0;
	case 6:  // to a menu or the first play: not from a title
		return domain == NavigationDomain::Title ? "a jump to a menu that a title may only call" : 0;
	case 8:  // a call of a menu: from a title only
		return domain == NavigationDomain::Title ? 0 : "a call of a menu from outside a title";
	}
	return 0;
}

const char *buttonFault(const pci_t &pci, int button, NavigationDomain domain)
{
	if (button < 1 || button > pci.hli.hl_gi.btn_ns || button > 36)
		return 0;
	return misplacedCommand(pci.hli.btnit[button - 1].cmd.bytes, domain);
}
