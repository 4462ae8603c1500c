#include "qr_code.h"

#include <algorithm>

#ifdef STBHOST_QRENCODE
#include <qrencode.h>
#endif

namespace
{
// The light border a reader needs to find the code.
constexpr int kQuietZone = 4;
}

QrModules qrModules(const std::string &text)
{
	QrModules rows;
#ifdef STBHOST_QRENCODE
	// Level M: a phone's camera on a terminal's glyphs, neither perfect
	// nor a photo of a damaged label.
	QRcode *code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
	if (!code)
		return rows;
	int side = code->width + 2 * kQuietZone;
	rows.assign(side, std::vector<bool>(side, false));
	for (int y = 0; y < code->width; ++y)
		for (int x = 0; x < code->width; ++x)
			rows[y + kQuietZone][x + kQuietZone] = code->data[y * code->width + x] & 1;
	QRcode_free(code);
#else
	(void)text;
#endif
	return rows;
}

std::string qrForTerminal(const QrModules &modules)
{
	std::string out;
	for (size_t y = 0; y < modules.size(); y += 2)
	{
		// Black on white: the upper half is the foreground's colour.
		out += "\033[30;47m";
		for (size_t x = 0; x < modules[y].size(); ++x)
		{
			bool upper = modules[y][x], lower = y + 1 < modules.size() && modules[y + 1][x];
			out += upper && lower ? "\u2588" : upper ? "\u2580" : lower ? "\u2584" : " ";
		}
		out += "\033[0m\n";
	}
	return out;
}

std::vector<uint32_t> qrPicture(const QrModules &modules, int width, int height)
{
	std::vector<uint32_t> pixels((size_t)width * height, 0xffffff);
	int side = (int)modules.size();
	if (side == 0)
		return pixels;
	int module = std::min(width, height) / side;
	int left = (width - module * side) / 2, top = (height - module * side) / 2;
	for (int y = 0; y < module * side; ++y)
		for (int x = 0; x < module * side; ++x)
			if (modules[y / module][x / module])
				pixels[(size_t)(top + y) * width + left + x] = 0;
	return pixels;
}
