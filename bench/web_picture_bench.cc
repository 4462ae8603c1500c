// The picture the web page is sent: the screen drawn as 720x576 pixels and
// encoded as PNG, for a busy screen (a full job console) and a plain one.
// The bytes counter is the PNG's size: what one changed picture costs.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "screen.h"
#include "picture_png.h"
#include "screen_picture.h"

namespace
{
Screen sampleScreen(bool busy)
{
	Screen screen;
	gPainter painter(screen, ePoint(0, 0), eRect(0, 0, Screen::width, Screen::height));
	painter.fill(eRect(56, 48, 608, 480), Colour::Window);
	painter.frame(eRect(56, 48, 608, 480), Colour::Frame, Colour::Window);
	painter.text(eRect(72, 48, 400, 16), "Movora 0.51", Colour::Title, Colour::Window);
	for (int row = 0; row < (busy ? 28 : 3); ++row)
		painter.text(eRect(64, 64 + row * 16, 592, 16),
		             "copying VTS_01_1.VOB: " + std::to_string(row * 3571 % 100) + "% done, 4.2 MB/s", Colour::Text,
		             Colour::Window);
	return screen;
}

void drawAndEncode(benchmark::State &state, bool busy)
{
	Screen screen = sampleScreen(busy);
	std::vector<uint32_t> pixels;
	std::string png, error;
	for (auto _ : state)
	{
		if (!drawScreenPicture(screen, pixels, &error) || !encodePicturePng(pixels, &png, &error))
		{
			state.SkipWithError(error.c_str());
			return;
		}
		benchmark::DoNotOptimize(png.data());
	}
	state.counters["png_bytes"] = (double)png.size();
}

void BM_PictureOfAPlainScreen(benchmark::State &state) { drawAndEncode(state, false); }
void BM_PictureOfABusyScreen(benchmark::State &state) { drawAndEncode(state, true); }
}

BENCHMARK(BM_PictureOfAPlainScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureOfABusyScreen)->Unit(benchmark::kMillisecond);
