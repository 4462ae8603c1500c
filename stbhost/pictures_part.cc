// The pictures of the TV (F12, --snapshot, a key script's snapshot), in a
// program built with FreeType and libpng.

#include "current_picture.h"
#include "optional_parts.h"
#include "picture_png.h"

namespace
{
bool encodePicture(std::string *png, std::string *error)
{
	std::vector<uint32_t> pixels;
	return currentPicture(pixels, error) && encodePicturePng(pixels, png, error);
}

OptionalPart pictures(encodePicture);
}
