#ifndef HOST_ESKIN_H
#define HOST_ESKIN_H

#include <map>
#include <memory>

#include "estring.h"

// A named image of the skin. Our screens draw it by its name.
class gPixmap
{
public:
	explicit gPixmap(const eString &name) : name(name) {}
	eString name;
};

class eSkin
{
public:
	static eSkin *getActive();
	// The skin's image of that name, made on first use; never null.
	gPixmap *queryImage(const eString &name);

private:
	std::map<eString, std::unique_ptr<gPixmap>> images_;
};

#endif
