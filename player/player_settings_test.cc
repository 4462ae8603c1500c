// The viewer's language: from the box's player settings, by default the
// host's, and what it picks on a disc with English and German sound.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <vector>

#include "disc_navigator.h"
#include "player_settings.h"

namespace
{
const std::string kPath = "/tmp/player_settings_test.conf";

struct Environment
{
	std::string saved;
	bool had;
	Environment() : had(getenv("LANGUAGE") != nullptr) { if (had) saved = getenv("LANGUAGE"); }
	~Environment() { if (had) setenv("LANGUAGE", saved.c_str(), 1); else unsetenv("LANGUAGE"); }
};
}

TEST(PlayerSettings, TheLanguageIsTheSettingsElseTheHostsElseEnglish)
{
	Environment keep;
	const struct { const char *host, *file, *expected; } table[] = {
		{nullptr, nullptr, "en"},
		{"de", nullptr, "de"},
		{"de_DE.UTF-8:en", nullptr, "de"},
		{"C", nullptr, "en"},
		{"de", "language=fr\n", "fr"},
		{nullptr, "# mine\nlanguage=de\n", "de"},
		{"de", "language=german\nnonsense\n", "de"},
		{"x1", "language=\n", "en"},
		// Named as the host's --lang names it.
		{"en", "language=de_DE\n", "de"},
		{nullptr, "language=de_DE.UTF-8\n", "de"},
		{"de", "language=C\n", "de"},
	};
	for (const auto &row : table)
	{
		SCOPED_TRACE(std::string(row.host ? row.host : "(none)") + " / " + (row.file ? row.file : "(no file)"));
		if (row.host)
			setenv("LANGUAGE", row.host, 1);
		else
			unsetenv("LANGUAGE");
		remove(kPath.c_str());
		if (row.file)
			std::ofstream(kPath) << row.file;
		EXPECT_EQ(PlayerSettings::load(kPath).language, row.expected);
	}
	remove(kPath.c_str());
}

// The menu disc's feature has English (stream 0) and German (stream 1)
// sound and plays the first as the disc's own pick: a German viewer gets
// German, a French one English, as the disc has no French.
TEST(PlayerSettings, TheViewersLanguagePicksTheSoundWhereTheDiscHasIt)
{
	const struct { const char *language; int stream; } table[] = {{"en", 0}, {"de", 1}, {"fr", 0}};
	for (const auto &row : table)
	{
		SCOPED_TRACE(row.language);
		DiscNavigator nav;
		std::string why;
		ASSERT_TRUE(nav.open(SOURCE_DIR "/fixtures/menu_dvd", &why, row.language)) << why;
		ASSERT_TRUE(nav.playTitle(2));
		std::vector<uint8_t> block(2048);
		for (int i = 0; i < 100 && nav.read(block.data(), (int)block.size()) <= 0; ++i)
			nav.readOn();
		ASSERT_EQ(nav.title(), 2);
		EXPECT_EQ(nav.defaultAudioStream(), 0) << "the disc's own pick";
		EXPECT_EQ(nav.viewersAudioStream(), row.stream);
		EXPECT_EQ(nav.discId().size(), 32u);
	}
}
