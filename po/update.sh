#!/bin/sh
# Extracts the plug-ins' translated texts (those passed through _()) into
# po/stbhost.pot and merges them into po/de.po. Run after changing a text;
# the build turns de.po into BUILD/locale/de/LC_MESSAGES/stbhost.mo.
set -e
cd "$(dirname "$0")/.."
xgettext --language=C++ --from-code=UTF-8 --keyword=_ --add-comments=TRANSLATORS \
	--package-name=movora --package-version=0.51 --no-location --sort-output \
	-o po/extracted.pot movora/*.cc discwatch/*.cc
msgcat --use-first --sort-output --no-location -o po/stbhost.pot po/extracted.pot po/runtime_texts.pot
rm -f po/extracted.pot
if [ -f po/de.po ]; then
	msgmerge --quiet --update --backup=none --no-location --sort-output po/de.po po/stbhost.pot
else
	msginit --no-translator --locale=de_DE.UTF-8 -i po/stbhost.pot -o po/de.po
fi
