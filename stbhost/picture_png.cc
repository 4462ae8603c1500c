/*
 * Turns a 720x576 picture of 0xRRGGBB pixels into PNG bytes with libpng, then writes those bytes
 * to an open FILE or to a file under a folder descriptor. encodePicturePng tries toPalette first
 * and falls back to toRgb when there are too many colours. encodeRows does the libpng work: it
 * gathers the output in a string through appendBytes, and pngError's longjmp brings a libpng
 * failure back to its setjmp. savePicturePng writes "<path>.tmp" beside the target and renames it
 * over the target only after the bytes are flushed and the file is closed.
 */
#include "picture_png.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <unordered_map>

#include <png.h>

#include "screen.h"

namespace
{
// libpng's error callback stores the message in the string given as error pointer (encodeRows's
// `why`) and jumps back to encodeRows's setjmp, so it never returns to libpng.
void pngError(png_structp png, png_const_charp message)
{
	*static_cast<std::string *>(png_get_error_ptr(png)) = message;
	png_longjmp(png, 1);
}

// The picture as indices into at most 256 colours: a third of the bytes
// to pack, and a smaller file. False when it has more colours (a film).
bool toPalette(const std::vector<uint32_t> &pixels, std::vector<png_color> *palette,
               std::vector<unsigned char> *indexed)
{
	// Indices follow first appearance: the first colour met gets 0, the next new one 1, and so on.
	std::unordered_map<uint32_t, unsigned char> index;
	indexed->resize(pixels.size());
	// No masked colour can equal 0xffffffff because its top byte is zero, so the first pixel
	// always goes through the lookup; after that, runs of one colour skip the hash lookup.
	uint32_t last = 0xffffffff;
	unsigned char lastIndex = 0;
	for (size_t i = 0; i < pixels.size(); ++i)
	{
		// The top byte is dropped, so pixels that differ only there share one index.
		uint32_t colour = pixels[i] & 0xffffff;
		if (colour != last)
		{
			auto found = index.find(colour);
			if (found == index.end())
			{
				// 256 colours already fill a byte's range, so a 257th means RGB; the half-filled
				// palette is then ignored by encodePicturePng.
				if (index.size() == 256)
					return false;
				// The map's size before insertion is the new index, so the third new colour gets
				// 2, matching its place in the palette.
				found = index.emplace(colour, (unsigned char)index.size()).first;
				palette->push_back(png_color{(png_byte)(colour >> 16), (png_byte)(colour >> 8), (png_byte)colour});
			}
			last = colour;
			lastIndex = found->second;
		}
		(*indexed)[i] = lastIndex;
	}
	return true;
}

// The picture as RGB bytes, three a pixel.
std::vector<unsigned char> toRgb(const std::vector<uint32_t> &pixels)
{
	// A full picture makes 720 * 576 * 3 = 1,244,160 bytes.
	std::vector<unsigned char> rgb(pixels.size() * 3);
	for (size_t i = 0; i < pixels.size(); ++i)
	{
		rgb[i * 3] = pixels[i] >> 16 & 0xff;
		rgb[i * 3 + 1] = pixels[i] >> 8 & 0xff;
		rgb[i * 3 + 2] = pixels[i] & 0xff;
	}
	return rgb;
}

// libpng's write callback appends each chunk to the std::string handed to png_set_write_fn, so the
// whole file is built in memory.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
	static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), length);
}
}

namespace
{
// Writes the rows (palette indices when `palette` is not empty, else RGB)
// as a PNG into `png`.
bool encodeRows(const unsigned char *rows, const std::vector<png_color> &palette, std::string *png,
                std::string *error)
{
	std::string why;
	png_structp write = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, pngError, 0);
	png_infop info = write ? png_create_info_struct(write) : 0;
	if (!info)
	{
		png_destroy_write_struct(&write, 0);
		if (error)
			*error = "libpng cannot start";
		return false;
	}
	// Cleared only once both structs exist, so a failure to start leaves `png` as it was; an
	// encoding error may leave partial bytes in it.
	png->clear();
	// A nonzero return means pngError jumped here; both structs are freed and `why` carries
	// libpng's message.
	if (setjmp(png_jmpbuf(write)))
	{
		png_destroy_write_struct(&write, &info);
		if (error)
			*error = "cannot encode the picture: " + why;
		return false;
	}
	png_set_write_fn(write, png, appendBytes, 0);
	png_set_IHDR(write, info, Screen::width, Screen::height, 8,
	             palette.empty() ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
	             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	if (!palette.empty())
		png_set_PLTE(write, info, palette.data(), (int)palette.size());
	else
	{
		// A film's picture: one filter and zlib's fastest level take half
		// the time of libpng's defaults (25 against 46 ms on a noisy
		// picture) for a file 8 % larger.
		png_set_filter(write, 0, PNG_FILTER_SUB);
		png_set_compression_level(write, 1);
	}
	png_write_info(write, info);
	// Bytes per row: 720 for palette indices, 2160 for RGB.
	size_t stride = (size_t)Screen::width * (palette.empty() ? 3 : 1);
	for (int y = 0; y < Screen::height; ++y)
		png_write_row(write, const_cast<unsigned char *>(rows + y * stride));
	png_write_end(write, info);
	png_destroy_write_struct(&write, &info);
	return true;
}
}

bool encodePicturePng(const std::vector<uint32_t> &pixels, std::string *png, std::string *error)
{
	// Only 720 * 576 = 414,720 pixels are accepted, since encodeRows writes fixed Screen
	// dimensions.
	if (pixels.size() != (size_t)Screen::width * Screen::height)
	{
		if (error)
			*error = "a picture must be 720x576 pixels";
		return false;
	}
	std::vector<png_color> palette;
	std::vector<unsigned char> indexed;
	if (toPalette(pixels, &palette, &indexed))
		return encodeRows(indexed.data(), palette, png, error);
	// toRgb's temporary vector lives until the end of the full expression, so its data pointer
	// stays valid through encodeRows.
	return encodeRows(toRgb(pixels).data(), {}, png, error);
}

bool writePicturePng(const std::vector<uint32_t> &pixels, FILE *out, std::string *error)
{
	std::string png;
	if (!encodePicturePng(pixels, &png, error))
		return false;
	// fflush makes a buffered write's failure show here, with its errno, rather than only at
	// fclose.
	if (fwrite(png.data(), 1, png.size(), out) != png.size() || fflush(out) != 0)
	{
		if (error)
			*error = std::string("cannot write the picture: ") + strerror(errno);
		return false;
	}
	return true;
}

bool savePicturePng(const std::vector<uint32_t> &pixels, int dirfd, const std::string &path, std::string *error)
{
	std::string tmp = path + ".tmp";
	// O_TRUNC overwrites a .tmp left by an earlier failure; the name is resolved relative to
	// dirfd.
	int fd = openat(dirfd, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	FILE *out = fd >= 0 ? fdopen(fd, "wb") : 0;
	if (!out)
	{
		if (error)
			*error = "cannot write " + path + ": " + strerror(errno);
		// fdopen failed while the descriptor was open, so it is closed here.
		if (fd >= 0)
			close(fd);
		return false;
	}
	bool ok = writePicturePng(pixels, out, error);
	// fclose's error is reported only when nothing failed before, keeping the first reason.
	if (fclose(out) != 0 && ok)
	{
		ok = false;
		if (error)
			*error = "cannot write " + path + ": " + strerror(errno);
	}
	// Renaming only after a complete write makes the target appear whole or not at all; both names
	// resolve against dirfd.
	if (ok && renameat(dirfd, tmp.c_str(), dirfd, path.c_str()) != 0)
	{
		ok = false;
		if (error)
			*error = "cannot write " + path + ": " + strerror(errno);
	}
	if (!ok)
		unlinkat(dirfd, tmp.c_str(), 0);
	return ok;
}

