#include "resume_points.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
const char *const header = "vobplay-resume 1";

bool isDiscId(const std::string &id)
{
	if (id.size() != 32)
		return false;
	for (char c : id)
		if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
			return false;
	return true;
}
}

std::vector<ResumePoint> ResumePoints::load()
{
	std::vector<ResumePoint> points;
	std::ifstream in(path_);
	if (!in)
		return points;
	std::string line;
	bool good = std::getline(in, line) && line == header;
	while (good && std::getline(in, line))
	{
		std::istringstream fields(line);
		ResumePoint p;
		std::string rest;
		good = (fields >> p.disc >> p.title >> p.chapter >> p.seconds >> p.audio >> p.subtitle) && !(fields >> rest) &&
			isDiscId(p.disc) && p.title >= 1 && p.title <= 99 && p.chapter >= 1 && p.chapter <= 999 &&
			std::isfinite(p.seconds) && p.seconds >= 0 && p.seconds < 86400 && p.audio >= -1 && p.audio <= 7 &&
			p.subtitle >= -1 && p.subtitle <= 31 && points.size() < capacity;
		if (good)
			points.push_back(p);
	}
	if (!good)
	{
		if (!warned_)
			fprintf(stderr, "vobplay: the resume file %s is damaged or of another version: ignored\n", path_.c_str());
		warned_ = true;
		points.clear();
	}
	return points;
}

bool ResumePoints::save(const std::vector<ResumePoint> &points)
{
	std::string text = std::string(header) + "\n";
	for (const ResumePoint &p : points)
	{
		char line[128];
		snprintf(line, sizeof line, "%s %d %d %.2f %d %d\n", p.disc.c_str(), p.title, p.chapter, p.seconds, p.audio,
		         p.subtitle);
		text += line;
	}
	// Written aside, synced and renamed: the file is either the old one or
	// the new one, whatever happens to the box meanwhile.
	const std::string temp = path_ + ".new";
	int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0)
	{
		fprintf(stderr, "vobplay: cannot write %s\n", temp.c_str());
		return false;
	}
	bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size() && fsync(fd) == 0;
	ok = close(fd) == 0 && ok;
	if (!ok || rename(temp.c_str(), path_.c_str()) != 0)
	{
		unlink(temp.c_str());
		fprintf(stderr, "vobplay: cannot write %s\n", path_.c_str());
		return false;
	}
	return true;
}

bool ResumePoints::find(const std::string &disc, ResumePoint *point)
{
	for (const ResumePoint &p : load())
		if (p.disc == disc)
		{
			*point = p;
			return true;
		}
	return false;
}

bool ResumePoints::remember(const ResumePoint &point)
{
	if (!isDiscId(point.disc))
		return false;
	std::vector<ResumePoint> points = load(), out{point};
	for (const ResumePoint &p : points)
		if (p.disc != point.disc && out.size() < capacity)
			out.push_back(p);
	return save(out);
}

bool ResumePoints::forget(const std::string &disc)
{
	std::vector<ResumePoint> points = load(), out;
	for (const ResumePoint &p : points)
		if (p.disc != disc)
			out.push_back(p);
	return out.size() == points.size() || save(out);
}
