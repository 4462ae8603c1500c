#include "burn_verify.h"

#include <sys/stat.h>

#include "mount_point.h"
#include "space_replace.h"

namespace
{

eString titleName(const eString &title)
{
	size_t slash = title.rfind('/');
	return slash == eString::npos ? title : eString(title.substr(slash + 1));
}

} // namespace

std::vector<eString> burnVerifyLines(bool image, const eString &title, const eString &drive)
{
	const eString path = space_replace(title), name = space_replace(titleName(title));
	const eString device = space_replace(drive), point = space_replace(kMountPoint);
	const eString unreadable = "echo The disc cannot be read back: it was not verified.; exit 0; }";
	eString line;
	std::vector<eString> lines = {"status=$?; [ $status -eq 0 ] || exit $status",
	                              "echo Reading the disc back to verify it..."};
	if (image)
	{
		struct stat st;
		unsigned long long size = stat(title.c_str(), &st) == 0 ? (unsigned long long)st.st_size : 0;
		lines.push_back(line.sprintf("[ -r %s ] || { %s", device.c_str(), unreadable.c_str()));
		lines.push_back(line.sprintf("if difference=$(head -c %llu %s | cmp %s - 2>&1); then", size, device.c_str(),
		                             path.c_str()));
	}
	else
	{
		const eString files = path + "/VIDEO_TS";
		lines.push_back(line.sprintf("mount %s %s || { %s", device.c_str(), point.c_str(), unreadable.c_str()));
		lines.push_back(line.sprintf("disc=%s/VIDEO_TS; [ -d $disc ] || disc=%s/video_ts", point.c_str(), point.c_str()));
		lines.push_back("difference=");
		lines.push_back(line.sprintf("for f in %s/*; do g=$disc/${f##*/}; [ -e \"$g\" ] || g=$disc/$(echo \"${f##*/}\" | tr A-Z a-z); "
		                             "difference=$(cmp \"$f\" \"$g\" 2>&1) || break; done",
		                             files.c_str()));
		lines.push_back(line.sprintf("[ -n \"$difference\" ] || for g in \"$disc\"/*; do n=$(echo \"${g##*/}\" | tr a-z A-Z); "
		                             "[ -e %s/\"$n\" ] || { difference=\"only on the disc: ${g##*/}\"; break; }; done",
		                             files.c_str()));
		lines.push_back("if [ -z \"$difference\" ]; then");
	}
	lines.push_back(line.sprintf("echo Verified: the disc matches %s", name.c_str()));
	lines.push_back(line.sprintf("else echo The disc does not match %s:; echo \"$difference\"; fi", name.c_str()));
	return lines;
}
