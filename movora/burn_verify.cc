#include "burn_verify.h"

#include <sys/stat.h>

#include <map>

#include "mount_point.h"
#include "space_replace.h"

namespace
{

// The read-back as the shell reads it. {{NAME}} marks a value filled in by
// fill(): the title, its name, the drive and the mount point each escaped
// for one word, or a command built here. It follows a growisofs, whose
// status it starts from.
const char *const kStart = R"sh(status=$?; [ $status -eq 0 ] || exit $status
echo Reading the disc back to verify it...
for tool in cmp {{TOOL}}; do
	command -v $tool >/dev/null 2>&1 || { echo The disc was not verified, because $tool is missing.; exit 0; }
done
)sh";

// An image against the start of the drive. The read's failure is told on
// descriptor 3, past cmp, as {{READ_ERROR}}: the disc may well be right. A
// read ended by cmp having found a difference (SIGPIPE, a status above 128)
// is no read error.
const char *const kImage = R"sh([ -r {{DRIVE}} ] || { echo The disc was not verified, because it cannot be read back.; exit 0; }
difference=$(
	{
		{ { {{READ}}; } <{{DRIVE}} 2>/dev/null || { [ $? -gt 128 ] || echo {{READ_ERROR}} >&3; }; } |
			cmp {{TITLE}} - 2>&1
	} 3>&1
)
)sh";

// A folder, file by file on the mounted disc, in either letter case. One
// pass each way, whatever the number of files: a silent cmp a file and one
// sed for all the names (each name, then it in the other letter case),
// never a tr or a subshell a file; only the file that differs is compared
// again for cmp's message. cmp's status 2 on a file the disc has is a read
// error, not a difference: its message goes to the window through
// descriptor 4, the mark into $difference. Then no file may be on the disc
// alone. The read-back's mount goes with it, so the disc can be ejected
// while the window still shows the result.
const char *const kFolder = R"sh({{MOUNT}} || { echo The disc was not verified, because it cannot be read back.; exit 0; }
disc={{POINT}}/VIDEO_TS; [ -d $disc ] || disc={{POINT}}/video_ts
# A DVD's names are plain 8.3 ones, which ls lists safely one a line.
# shellcheck disable=SC2012
{
	difference=$(ls {{FILES}} | sed 'p;y/{{UPPER}}/{{LOWER}}/' | {
		while IFS= read -r n && IFS= read -r l; do
			f={{FILES}}/$n; g=$disc/$n
			[ -e "$g" ] || g=$disc/$l
			cmp -s "$f" "$g" >/dev/null 2>&1 && continue
			d=$(cmp "$f" "$g" 2>&1)
			case $? in
			0) ;;
			1) printf %s "$d"; break ;;
			*) if [ -e "$g" ]; then echo "$d" >&4; echo {{READ_ERROR}}; else printf %s "$d"; fi; break ;;
			esac
		done
	})
} 4>&1
# shellcheck disable=SC2012
[ -n "$difference" ] || difference=$(ls "$disc" | sed 'p;y/{{LOWER}}/{{UPPER}}/' | {
	while IFS= read -r g && IFS= read -r n; do
		[ -e {{FILES}}/"$g" ] || [ -e {{FILES}}/"$n" ] || { echo "only on the disc: $g"; break; }
	done
})
umount {{POINT}}
)sh";

// The verdict. Different bytes are a difference even when the read then
// failed.
const char *const kVerdict = R"sh(case "$difference" in
"") echo Verified: the disc matches {{NAME}} ;;
*" differ: "*) echo The disc does not match {{NAME}}:; echo "$difference" | grep -v {{READ_ERROR}} ;;
*{{READ_ERROR}}*) echo The disc was not verified, because it cannot be read back. ;;
*) echo The disc does not match {{NAME}}:; echo "$difference" ;;
esac
)sh";

// What the read-back puts into $difference when the disc could not be
// read; no cmp message and no path holds it.
const char *const kReadError = "@read-error@";

// The template with each {{NAME}} replaced, in one pass: a value is never
// read again for marks of its own.
eString fill(const char *text, const std::map<std::string, eString> &values)
{
	const std::string t = text;
	eString out;
	size_t at = 0;
	for (size_t open; (open = t.find("{{", at)) != std::string::npos;)
	{
		size_t close = t.find("}}", open);
		out += t.substr(at, open - at);
		out += values.at(t.substr(open + 2, close - open - 2));
		at = close + 2;
	}
	out += t.substr(at);
	return out;
}

eString titleName(const eString &title)
{
	size_t slash = title.rfind('/');
	return slash == eString::npos ? title : eString(title.substr(slash + 1));
}

// The command that writes the first `size` bytes of its input to its
// output. dd counts blocks, since an older BusyBox's head refuses a count
// beyond 4 GiB, which every full DVD-5 image has. The bulk goes in blocks of
// a memory page, which fill the pipe to cmp a page at a time: a gigabyte
// takes about as long as with head so (1.4-1.7 s here), against 3 s in
// 2048-byte blocks and 2.2 s in 64 KiB ones. The last 2048-byte block and
// the last, partial one follow; each dd goes on from where the one before
// it stopped, as they share their input.
eString readImageCommand(unsigned long long size)
{
	const unsigned long long blocks[] = {4096, 2048, 1};
	eString command, part;
	for (unsigned long long block : blocks)
	{
		unsigned long long count = size / block;
		size %= block;
		if (count == 0)
			continue;
		if (!command.empty())
			command += " && ";
		// The last bytes as one block, rather than one read a byte.
		command += block == 1 ? part.sprintf("dd bs=%llu count=1", count)
		                      : part.sprintf("dd bs=%llu count=%llu", block, count);
	}
	return command.empty() ? eString("dd bs=2048 count=0") : command;
}

} // namespace

std::vector<eString> burnVerifyLines(bool image, const eString &title, const eString &drive)
{
	const eString path = space_replace(title), device = space_replace(drive);
	std::map<std::string, eString> values = {
		{"TOOL", image ? "dd" : "sed"},
		{"TITLE", path},
		{"NAME", space_replace(titleName(title))},
		{"DRIVE", device},
		{"POINT", space_replace(kMountPoint)},
		{"MOUNT", mountLine(device)},
		{"FILES", path + "/VIDEO_TS"},
		{"UPPER", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
		{"LOWER", "abcdefghijklmnopqrstuvwxyz"},
		{"READ_ERROR", kReadError},
	};
	if (image)
	{
		struct stat st;
		values["READ"] = readImageCommand(stat(title.c_str(), &st) == 0 ? (unsigned long long)st.st_size : 0);
	}
	const eString script = fill(kStart, values) + fill(image ? kImage : kFolder, values) + fill(kVerdict, values);
	std::vector<eString> lines;
	for (size_t at = 0, end; at < script.size(); at = end + 1)
	{
		end = script.find('\n', at);
		if (end == eString::npos)
			end = script.size();
		lines.push_back(script.substr(at, end - at));
	}
	return lines;
}
