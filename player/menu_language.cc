#include "menu_language.h"

#include <stdarg.h>

#include <set>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

namespace
{
// The menus' languages are a nicety: the libraries' complaints about a
// disc are told where the disc is played, not here.
void quiet(void *, dvd_logger_level_t, const char *, va_list) {}
const dvd_logger_cb quietLogger = {quiet};

void menuLanguages(ifo_handle_t *ifo, std::set<std::string> *languages)
{
	if (!ifo || !ifo->pgci_ut || !ifo->pgci_ut->lu)
		return;
	for (int i = 0; i < ifo->pgci_ut->nr_of_lus; ++i)
	{
		uint16_t code = ifo->pgci_ut->lu[i].lang_code;
		languages->insert(std::string{(char)(code >> 8), (char)(code & 0xff)});
	}
}
}

std::string menuLanguageFor(const std::string &disc, const std::string &language)
{
	const std::string english = "en";
	if (language == english)
		return language;
	dvd_reader_t *dvd = DVDOpen2(0, &quietLogger, disc.c_str());
	if (!dvd)
		return language;
	std::set<std::string> languages;
	if (ifo_handle_t *vmg = ifoOpen(dvd, 0))
	{
		menuLanguages(vmg, &languages);
		int sets = vmg->vmgi_mat ? vmg->vmgi_mat->vmg_nr_of_title_sets : 0;
		ifoClose(vmg);
		// A title set a hostile count names beyond 99 is none a disc has.
		for (int n = 1; n <= sets && n <= 99 && !languages.count(language); ++n)
			if (ifo_handle_t *vts = ifoOpen(dvd, n))
			{
				menuLanguages(vts, &languages);
				ifoClose(vts);
			}
	}
	DVDClose(dvd);
	return languages.count(language) || !languages.count(english) ? language : english;
}
