#include "burn_verify.h"

#include <sys/stat.h>

#include "mount_point.h"
#include "space_replace.h"

namespace
{

// What the read-back puts into $difference when the disc could not be
// read; no cmp message and no path holds it.
const char *const kReadError = "@read-error@";

const char *const kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char *const kLower = "abcdefghijklmnopqrstuvwxyz";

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
	const eString path = space_replace(title), name = space_replace(titleName(title));
	const eString device = space_replace(drive), point = space_replace(kMountPoint);
	// A read-back that fails is no difference: the disc may well be right.
	const eString unreadable = "echo The disc was not verified, because it cannot be read back.; exit 0; }";
	eString line;
	std::vector<eString> lines = {"status=$?; [ $status -eq 0 ] || exit $status",
	                              "echo Reading the disc back to verify it..."};
	lines.push_back(line.sprintf("for tool in cmp %s; do command -v $tool >/dev/null 2>&1 || "
	                             "{ echo The disc was not verified, because $tool is missing.; exit 0; }; done",
	                             image ? "dd" : "sed"));
	if (image)
	{
		struct stat st;
		unsigned long long size = stat(title.c_str(), &st) == 0 ? (unsigned long long)st.st_size : 0;
		const eString read = readImageCommand(size);
		lines.push_back(line.sprintf("[ -r %s ] || { %s", device.c_str(), unreadable.c_str()));
		// A dd that fails to read marks the read-back; one ended by cmp
		// having found a difference (SIGPIPE) does not.
		lines.push_back(line.sprintf("difference=$( { { { %s; } <%s 2>/dev/null || { [ $? -gt 128 ] || echo %s >&3; }; } "
		                             "| cmp %s - 2>&1; } 3>&1 )",
		                             read.c_str(), device.c_str(), kReadError, path.c_str()));
	}
	else
	{
		const eString files = path + "/VIDEO_TS";
		lines.push_back(mountLine(device) + " || { " + unreadable);
		lines.push_back(line.sprintf("disc=%s/VIDEO_TS; [ -d $disc ] || disc=%s/video_ts", point.c_str(), point.c_str()));
		// One pass each way, whatever the number of files: one silent cmp a
		// file and one sed for all the names (each name, then it in the
		// other letter case), never a tr or a subshell a file; only the file
		// that differs is compared again for cmp's message. cmp's status 2
		// on a file the disc has is a read error, not a difference; its
		// message goes to the window.
		lines.push_back(line.sprintf("{ difference=$(ls %s | sed 'p;y/%s/%s/' | { while IFS= read -r n && IFS= read -r l; do "
		                             "f=%s/$n; g=$disc/$n; [ -e \"$g\" ] || g=$disc/$l; "
		                             "cmp -s \"$f\" \"$g\" >/dev/null 2>&1 && continue; d=$(cmp \"$f\" \"$g\" 2>&1); "
		                             "case $? in 0) ;; 1) printf %%s \"$d\"; break ;; "
		                             "*) if [ -e \"$g\" ]; then echo \"$d\" >&4; echo %s; else printf %%s \"$d\"; fi; break ;; "
		                             "esac; done; }); } 4>&1",
		                             files.c_str(), kUpper, kLower, files.c_str(), kReadError));
		lines.push_back(line.sprintf("[ -n \"$difference\" ] || difference=$(ls \"$disc\" | sed 'p;y/%s/%s/' | "
		                             "{ while IFS= read -r g && IFS= read -r n; do [ -e %s/\"$g\" ] || [ -e %s/\"$n\" ] || "
		                             "{ echo \"only on the disc: $g\"; break; }; done; })",
		                             kLower, kUpper, files.c_str(), files.c_str()));
		// The read-back's mount goes with it, so the disc can be ejected
		// while the window still shows the result.
		lines.push_back(line.sprintf("umount %s", point.c_str()));
	}
	// Different bytes are a difference even when the read then failed.
	lines.push_back("case \"$difference\" in");
	lines.push_back(line.sprintf("\"\") echo Verified: the disc matches %s ;;", name.c_str()));
	lines.push_back(line.sprintf("*\" differ: \"*) echo The disc does not match %s:; "
	                             "echo \"$difference\" | grep -v %s ;;",
	                             name.c_str(), kReadError));
	lines.push_back(line.sprintf("*%s*) echo The disc was not verified, because it cannot be read back. ;;",
	                             kReadError));
	lines.push_back(line.sprintf("*) echo The disc does not match %s:; echo \"$difference\" ;;", name.c_str()));
	lines.push_back("esac");
	return lines;
}
