/*
 * Compiles a one-entry catalogue into the stbhost domain layout under /tmp, then checks that
 * setCatalogue makes lookups use the language passed in.
 */
#include "hostapp.h"

#include <cstdlib>
#include <libintl.h>

#include <gtest/gtest.h>

#include "harness.h"
#include "i18n.h"

using HostAppTest = BoxTest;

// The box runs in the plain C locale, where gettext would ignore the
// language asked for.
TEST_F(HostAppTest, CatalogueTranslatesInTheLanguageAskedFor)
{
	makeDirs("/tmp/cat/de/LC_MESSAGES");
	// The escaped bytes end their own literal, as a hex escape would otherwise swallow the
	// following f characters.
	writeFile("/tmp/cat/de.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
	                            "msgid \"Enter Config Menu\"\nmsgstr \"Einstellungen \xc3\xb6" "ffnen\"\n");
	ASSERT_EQ(0, system("msgfmt -o /tmp/cat/de/LC_MESSAGES/stbhost.mo /tmp/cat/de.po"));
	const char *before = getenv("LANGUAGE");
	std::string saved = before ? before : "";
	HostApp::getInstance()->setCatalogue("/tmp/cat", "de");
	std::string translated = _("Enter Config Menu");
	std::string untouched = _("not in the catalogue");
	// LANGUAGE and the build's catalogue are restored before any expectation, so later tests see
	// the usual translations.
	if (before)
		setenv("LANGUAGE", saved.c_str(), 1);
	else
		unsetenv("LANGUAGE");
	HostApp::getInstance()->setCatalogue(BUILD_DIR "/locale");
	EXPECT_EQ("Einstellungen \xc3\xb6" "ffnen", translated);
	EXPECT_EQ("not in the catalogue", untouched);
}
