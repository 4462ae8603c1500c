/*
 * Keeps one resume point per disc in a text file: a header line, then one line per disc with its
 * id, title, chapter, seconds, audio and subtitle. Each call to find, remember or forget loads the
 * file again. One bad line makes the whole file count as empty. remember puts the new point first,
 * so the file runs from the newest point to the oldest.
 */
#include "resume_points.h"

#include <stdio.h>

#include <cmath>
#include <sstream>

#include "own_files.h"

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
	std::vector<std::string> lines;
	if (!readOwnFile(path_, &lines, &refused_))
		return points;
	bool good = !lines.empty() && lines[0] == header;
	for (size_t i = 1; good && i < lines.size(); ++i)
	{
		std::istringstream fields(lines[i]);
		ResumePoint p;
		std::string rest;
		// Extra fields make a line bad, and so does a line past capacity, so a longer file counts
		// as damaged.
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
	return writeOwnFile(path_, text, &refused_);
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
	// The new point goes first and the disc's older entry is dropped; past capacity, the oldest
	// entries fall off.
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
	// When nothing was removed, nothing is written and the call succeeds.
	return out.size() == points.size() || save(out);
}
