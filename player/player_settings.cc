#include "player_settings.h"

#include <stdarg.h>

#include <set>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include "player_settings_file.h"

namespace
{
void quiet(void *, dvd_logger_level_t, const char *, va_list) {}
const dvd_logger_cb quietLogger = {quiet};

std::string codeText(uint16_t code)
{
	char text[3] = {(char)(code >> 8), (char)(code & 0xff), 0};
	return text;
}

// The languages of the menus of one IFO (the disc's or a title set's).
void menuLanguages(ifo_handle_t *ifo, std::set<std::string> *languages)
{
	if (!ifo || !ifo->pgci_ut)
		return;
	for (int i = 0; i < ifo->pgci_ut->nr_of_lus; ++i)
		languages->insert(codeText(ifo->pgci_ut->lu[i].lang_code));
}
}

std::string menuLanguageFor(const std::string &disc, const std::string &language)
{
	dvd_reader_t *dvd = DVDOpen2(0, &quietLogger, disc.c_str());
	if (!dvd)
		return language;
	std::set<std::string> languages;
	if (ifo_handle_t *vmg = ifoOpen(dvd, 0))
	{
		menuLanguages(vmg, &languages);
		int sets = vmg->vmgi_mat ? vmg->vmgi_mat->vmg_nr_of_title_sets : 0;
		ifoClose(vmg);
		// A hostile count is held to what a disc can hold.
		for (int n = 1; n <= sets && n <= 99 && !languages.count(language); ++n)
			if (ifo_handle_t *vts = ifoOpen(dvd, n))
			{
				menuLanguages(vts, &languages);
				ifoClose(vts);
			}
	}
	DVDClose(dvd);
	if (languages.count(language) || !languages.count("en"))
		return language;
	return "en";
}

PlayerLanguages playerLanguages(const std::string &disc, const std::string &settingsPath)
{
	PlayerLanguages chosen;
	chosen.sound = PlayerSettingsFile::readLanguage(settingsPath);
	chosen.menus = menuLanguageFor(disc, chosen.sound);
	return chosen;
}

int audioStreamFor(const std::vector<int> &streams, const std::vector<std::string> &languages, int active,
                   const std::string &language)
{
	if (streams.empty() || streams.size() != languages.size() || active != streams.front())
		return active;
	for (const std::string &wanted : {language, std::string(PlayerSettingsFile::defaultLanguage)})
	{
		if (languages.front() == wanted)
			return active;
		for (size_t i = 1; i < streams.size(); ++i)
			if (languages[i] == wanted)
				return streams[i];
	}
	return active;
}
