#include "picture_colours.h"

#include <gtest/gtest.h>

#include <string.h>

#ifdef STBHOST_PICTURES
#include <png.h>
#endif

namespace
{
const int W = 720, H = 576;

struct Place
{
	int x, y;
	uint32_t colour;
	const char *what;
};

// The fixture's test picture declares 16:9, so the 4:3 screen shows it
// with black bars of 72 rows above and below; its colour bars stand still
// (the gradient band and the counter move, so no place is taken there).
const Place testPicture[] = {
	{360, 30, 0x000000, "black bar above"},   {360, 545, 0x000000, "black bar below"},
	{225, 150, 0xff00ff, "magenta bar"},      {315, 150, 0x0000ff, "blue bar"},
	{405, 150, 0xffff00, "yellow bar"},       {495, 150, 0x00ff00, "green bar"},
	{225, 480, 0xff00ff, "magenta bar, low"}, {405, 480, 0xffff00, "yellow bar, low"},
};

bool near(uint32_t a, uint32_t b, int tolerance)
{
	for (int shift = 0; shift <= 16; shift += 8)
	{
		int d = (int)(a >> shift & 0xff) - (int)(b >> shift & 0xff);
		if (d > tolerance || d < -tolerance)
			return false;
	}
	return true;
}

int countIn(const std::vector<uint32_t> &pixels, int x0, int y0, int x1, int y1, bool (*match)(uint32_t))
{
	int n = 0;
	for (int y = y0; y < y1; ++y)
		for (int x = x0; x < x1; ++x)
			n += match(pixels[(size_t)y * W + x]);
	return n;
}

bool white(uint32_t p)
{
	return near(p, 0xffffff, 40);
}

bool amber(uint32_t p)
{
	return near(p, 0xffd040, 50);
}
}

void expectTestPicture(const std::vector<uint32_t> &pixels)
{
	ASSERT_EQ(pixels.size(), (size_t)W * H);
	for (const Place &p : testPicture)
	{
		uint32_t got = pixels[(size_t)p.y * W + p.x];
		EXPECT_TRUE(near(got, p.colour, 48)) << p.what << " at " << p.x << "," << p.y << ": " << std::hex << got
		                                     << " instead of " << p.colour;
	}
}

bool showsTestPicture(const std::vector<uint32_t> &pixels)
{
	if (pixels.size() != (size_t)W * H)
		return false;
	for (const Place &p : testPicture)
		if (!near(pixels[(size_t)p.y * W + p.x], p.colour, 48))
			return false;
	return true;
}

bool hasLine(const std::vector<uint32_t> &pixels)
{
	// White letters on the dark band near the bottom, left of the white bar.
	return pixels.size() == (size_t)W * H && countIn(pixels, 50, 470, 600, 530, white) > 50;
}

bool hasMessage(const std::vector<uint32_t> &pixels)
{
	// An amber first line in the middle of a black screen.
	return pixels.size() == (size_t)W * H && countIn(pixels, 0, 230, W, 300, amber) > 50 &&
		pixels[10 * W + 10] == 0 && pixels[(H - 10) * W + W - 10] == 0;
}

bool readPicturePng(const std::string &path, std::vector<uint32_t> &pixels)
{
#ifndef STBHOST_PICTURES
	(void)path;
	(void)pixels;
	return false;
#else
	png_image image;
	memset(&image, 0, sizeof image);
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str()))
		return false;
	image.format = PNG_FORMAT_RGB;
	if (image.width != (unsigned)W || image.height != (unsigned)H)
	{
		png_image_free(&image);
		return false;
	}
	std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, 0, rgb.data(), 0, 0))
		return false;
	pixels.resize((size_t)W * H);
	for (size_t i = 0; i < pixels.size(); ++i)
		pixels[i] = (uint32_t)rgb[i * 3] << 16 | (uint32_t)rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
	return true;
#endif
}
