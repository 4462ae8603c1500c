/*
 * Keeps one static skin that makes and owns a pixmap per name, returning the same pointer on every
 * later request.
 */
#include "eskin.h"

eSkin *eSkin::getActive()
{
	static eSkin skin;
	return &skin;
}

gPixmap *eSkin::queryImage(const eString &name)
{
	std::unique_ptr<gPixmap> &image = images_[name];
	if (!image)
		image.reset(new gPixmap(name));
	return image.get();
}
