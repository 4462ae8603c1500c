#!/bin/sh
# The function names the plug-ins are known by, each looked up among the
# defined symbols of the built plug-in that must export it. A name that a
# refactor moves or renames fails here with the name.
#   sh tests/plugin_symbols.sh NM MOVORA_PLUGIN DISCWATCH_PLUGIN
# NM is the nm for the plug-ins' machine (CMake's CMAKE_NM: the cross
# build's powerpc-linux-gnu-nm); without one the check is skipped.
nm_tool=$1 movora=$2 discwatch=$3

if [ -z "$nm_tool" ] || ! command -v "$nm_tool" >/dev/null 2>&1; then
	echo "skipped: no nm for the plug-ins' machine (${nm_tool:-none given})"
	exit 77
fi

# plug-in | name (a function's qualified name; a constructor is Class::Class)
names='
movora    | plugin_exec
movora    | movora_View::movora_View
movora    | movora_View::~movora_View
movora    | movora_View::loadSettings
movora    | movora_View::create_movielist
movora    | movora_View::play
movora    | movora_View::delete_movie
movora    | movora_View::copy
movora    | movora_View::burn
movora    | movora_View::config
movora    | movora_View::CheckBin
movora    | runDVD
movora    | space_replace
movora    | movora_Run::movora_Run
movora    | movora_Run::~movora_Run
movora    | movora_Run::eventHandler
movora    | movora_Run::getData
movora    | movora_Run::fsckClosed
movora    | movora_Config::movora_Config
movora    | movora_Config::~movora_Config
movora    | movora_Config::saveChanges
movora    | movora_Config::closeME
movora    | movora_Config::showExtras
movora    | movora_Extras::movora_Extras
movora    | movora_Extras::~movora_Extras
movora    | movora_Extras::mountDrive
movora    | movora_Extras::unmountDrive
movora    | movora_Extras::eraseMedia
movora    | movora_Extras::mediaInfo
movora    | movora_Extras::ejectMedia
movora    | movora_Extras::CheckBin
discwatch | eDiscWatch::eDiscWatch
discwatch | eDiscWatch::~eDiscWatch
discwatch | eDiscWatch::addFile
discwatch | eDiscWatch::play
discwatch | eDiscWatch::stop
discwatch | eDiscWatch::addRef
discwatch | eDiscWatch::removeRef
discwatch | eEndWindow::eEndWindow
discwatch | eEndWindow::~eEndWindow
'

symbols_of() {
	# Defined dynamic symbols, demangled, without their parameters.
	"$nm_tool" -DC --defined-only "$1" | sed -n 's/^[0-9a-fA-F]* *[TWtw] \([^(]*\).*$/\1/p' | sort -u
}

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
for plugin in movora discwatch; do
	eval file=\$$plugin
	if ! symbols_of "$file" > "$tmp/$plugin" || [ ! -s "$tmp/$plugin" ]; then
		echo "cannot read the symbols of $file"
		exit 1
	fi
done


echo "$names" | while IFS='|' read -r plugin name; do
	plugin=$(echo $plugin) name=$(echo $name)
	[ -n "$name" ] || continue
	if ! grep -qxF "$name" "$tmp/$plugin"; then
		echo "missing: $name in $plugin"
		echo x >> "$tmp/missing"
	fi
	echo x >> "$tmp/checked"
done
checked=$(wc -l < "$tmp/checked")
if [ -s "$tmp/missing" ]; then
	echo "$(wc -l < "$tmp/missing") of $checked names missing"
	exit 1
fi
echo "all $checked names found"
