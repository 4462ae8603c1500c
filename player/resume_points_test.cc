// The resume file on its own: most recent first, at most 50 discs, and a
// damaged file ignored whole.

#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <sstream>

#include "resume_points.h"

namespace
{
// Fixed path, so each test removes or overwrites the file before using it.
const std::string kPath = "/tmp/resume_points_test";

// Formats n as 32 zero-padded lowercase hex digits, the form a disc ID takes: 255 gives thirty
// zeros then "ff".
std::string id(int n)
{
	char buf[40];
	snprintf(buf, sizeof buf, "%032x", n);
	return buf;
}

std::string fileText()
{
	std::ifstream in(kPath);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

void writeText(const std::string &text)
{
	// The stream is a temporary, so the text is flushed and the file closed before the next
	// statement reads it.
	std::ofstream(kPath) << text;
}

ResumePoint point(int n, int title = 1)
{
	ResumePoint p;
	p.disc = id(n);
	p.title = title;
	p.chapter = 2;
	p.seconds = 83.5;
	p.audio = 1;
	p.subtitle = -1;
	return p;
}
}

TEST(ResumePoints, KeepsTheLatestPointOfEachDiscAndAtMostFifty)
{
	remove(kPath.c_str());
	ResumePoints points(kPath);
	ResumePoint found;
	EXPECT_FALSE(points.find(id(1), &found)) << "no file, no point";
	// Sixty discs with capacity 50 push discs 1 to 10 out, leaving disc 11 the oldest; disc 55 is
	// then remembered again with title 3.
	for (int n = 1; n <= 60; ++n)
		ASSERT_TRUE(points.remember(point(n)));
	ASSERT_TRUE(points.remember(point(55, 3)));
	EXPECT_FALSE(points.find(id(10), &found)) << "the oldest discs went";
	ASSERT_TRUE(points.find(id(11), &found));
	ASSERT_TRUE(points.find(id(55), &found));
	EXPECT_EQ(found.title, 3) << "the disc's latest point";
	EXPECT_EQ(found.chapter, 2);
	EXPECT_DOUBLE_EQ(found.seconds, 83.5);
	EXPECT_EQ(found.audio, 1);
	EXPECT_EQ(found.subtitle, -1);
	std::string text = fileText();
	EXPECT_EQ(text.compare(0, 17, "vobplay-resume 1\n"), 0);
	// The header line plus 50 point lines.
	EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 51);
	// Offset 17 is just past the 17-byte header, so disc 55's line comes first.
	EXPECT_EQ(text.find(id(55)), 17u) << "the most recent first";
	ASSERT_TRUE(points.forget(id(55)));
	EXPECT_FALSE(points.find(id(55), &found));
	remove(kPath.c_str());
}

TEST(ResumePoints, ADamagedFileIsIgnoredWholeAndWrittenAnew)
{
	// Disc 7's line is valid, so each damaged row below shows that one bad line discards the good
	// ones too.
	const std::string good = "vobplay-resume 1\n" + id(7) + " 2 3 61.00 0 1\n";
	const std::string table[] = {
		"garbage\n",
		"vobplay-resume 2\n" + id(7) + " 2 3 61.00 0 1\n",           // another version
		good + id(8) + " 2 3 61.00",                                 // cut off
		good + id(8) + " 2 3 nan 0 1\n",                            // no time
		good + "zz" + id(8).substr(2) + " 2 3 61.00 0 1\n",           // not an ID
		good + id(8) + " 0 3 61.00 0 1\n",                            // no title 0
		good + id(8) + " 2 3 61.00 0 1 extra\n",
		std::string("vobplay-resume 1\n\0\0\0", 20),
	};
	for (const std::string &text : table)
	{
		SCOPED_TRACE(text);
		writeText(text);
		ResumePoints points(kPath);
		ResumePoint found;
		EXPECT_FALSE(points.find(id(7), &found));
		ASSERT_TRUE(points.remember(point(9)));
		// The next point rewrites the file from nothing, holding disc 9 alone.
		EXPECT_EQ(fileText(), "vobplay-resume 1\n" + id(9) + " 1 2 83.50 1 -1\n");
	}
	writeText(good);
	ResumePoint found;
	// A fresh object, so the file is read again rather than served from memory.
	EXPECT_TRUE(ResumePoints(kPath).find(id(7), &found)) << "the good file itself is read";
	remove(kPath.c_str());
}
