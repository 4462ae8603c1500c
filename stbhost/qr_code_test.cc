#include "qr_code.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
const std::string kAddress = "http://192.168.1.20:8080/?token=0123456789abcdef0123456789abcdef";

// The half blocks read back into modules: the inverse of the drawing.
QrModules readBack(const std::string &drawn)
{
	QrModules rows;
	std::istringstream in(drawn);
	for (std::string line; std::getline(in, line);)
	{
		const std::string start = "\033[30;47m", end = "\033[0m";
		EXPECT_EQ(line.compare(0, start.size(), start), 0);
		EXPECT_EQ(line.compare(line.size() - end.size(), end.size(), end), 0);
		line = line.substr(start.size(), line.size() - start.size() - end.size());
		std::vector<bool> upper, lower;
		for (size_t i = 0; i < line.size();)
		{
			bool u, l;
			if (line.compare(i, 3, "\u2588") == 0)
				u = l = true, i += 3;
			else if (line.compare(i, 3, "\u2580") == 0)
				u = true, l = false, i += 3;
			else if (line.compare(i, 3, "\u2584") == 0)
				u = false, l = true, i += 3;
			else
			{
				EXPECT_EQ(line[i], ' ');
				u = l = false, i += 1;
			}
			upper.push_back(u);
			lower.push_back(l);
		}
		rows.push_back(upper);
		rows.push_back(lower);
	}
	return rows;
}

TEST(QrCode, HasItsQuietZoneAndFinderPatterns)
{
	QrModules code = qrModules(kAddress);
	if (code.empty())
		GTEST_SKIP() << "built without libqrencode";
	const int side = (int)code.size(), quiet = 4;
	ASSERT_EQ((side - 2 * quiet - 17) % 4, 0) << "a QR code is 17 + 4 n modules wide";
	for (int y = 0; y < side; ++y)
		for (int x = 0; x < side; ++x)
			if (x < quiet || y < quiet || x >= side - quiet || y >= side - quiet)
				ASSERT_FALSE(code[y][x]) << x << "," << y;
	// The three finder patterns: a dark 7x7 ring, light ring, dark 3x3.
	for (auto [ox, oy] : {std::pair<int, int>{quiet, quiet}, {side - quiet - 7, quiet}, {quiet, side - quiet - 7}})
		for (int y = 0; y < 7; ++y)
			for (int x = 0; x < 7; ++x)
			{
				bool ring = x == 0 || y == 0 || x == 6 || y == 6, centre = x >= 2 && x <= 4 && y >= 2 && y <= 4;
				EXPECT_EQ(code[oy + y][ox + x], ring || centre) << ox + x << "," << oy + y;
			}
}

TEST(QrCode, TheHalfBlocksDrawEveryModule)
{
	QrModules code = qrModules(kAddress);
	if (code.empty())
		GTEST_SKIP() << "built without libqrencode";
	QrModules back = readBack(qrForTerminal(code));
	// An odd number of rows: the last line's lower halves are light.
	ASSERT_EQ(back.size(), code.size() + code.size() % 2);
	if (code.size() % 2)
	{
		for (bool m : back.back())
			EXPECT_FALSE(m);
		back.pop_back();
	}
	EXPECT_EQ(back, code);
}

// The picture for a PC without a terminal: each module's centre is black
// where it is dark and white where light, the code centred and as large
// as the picture allows.
TEST(QrCode, ThePictureShowsEveryModuleBlackOnWhite)
{
	QrModules code = qrModules(kAddress);
	if (code.empty())
		GTEST_SKIP() << "built without libqrencode";
	const int width = 720, height = 576, side = (int)code.size(), module = height / side;
	std::vector<uint32_t> pixels = qrPicture(code, width, height);
	ASSERT_EQ(pixels.size(), (size_t)width * height);
	const int left = (width - module * side) / 2, top = (height - module * side) / 2;
	for (int y = 0; y < side; ++y)
		for (int x = 0; x < side; ++x)
			ASSERT_EQ(pixels[(size_t)(top + y * module + module / 2) * width + left + x * module + module / 2],
			          code[y][x] ? 0u : 0xffffffu)
				<< x << "," << y;
	EXPECT_EQ(pixels[0], 0xffffffu);
	EXPECT_EQ(pixels.back(), 0xffffffu);
}

TEST(QrCode, ATextTooLongForAnyCodeIsNone)
{
	EXPECT_TRUE(qrModules(std::string(8000, 'x')).empty());
}
}
