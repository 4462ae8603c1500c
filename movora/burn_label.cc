#include "burn_label.h"

eString burnLabel(const eString &folder)
{
	eString path = folder;
	while (path.size() > 1 && path[path.size() - 1] == '/')
		path.erase(path.size() - 1);
	size_t slash = path.rfind('/');
	eString name = slash == eString::npos ? path : path.substr(slash + 1);

	const size_t kField = 32;
	if (name.size() > kField)
	{
		size_t cut = kField;
		// Never end inside a UTF-8 sequence: back up to its first byte.
		while (cut > 0 && ((unsigned char)name[cut] & 0xC0) == 0x80)
			--cut;
		name.erase(cut);
	}
	return name;
}
