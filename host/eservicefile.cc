/*
 * Lists a folder's regular files by raising fileFound for each path in alphabetical order, and
 * collects the references that listeners hand back through addReference with the listing as
 * cookie. It also keeps a use count per reference in a list of pairs matched by reference
 * equality.
 */
#include "eservicefile.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

eServiceFileHandler *eServiceFileHandler::getInstance()
{
	static eServiceFileHandler handler;
	return &handler;
}

eServiceFileHandler::eServiceFileHandler() : eServiceHandler(ID) {}

void eServiceFileHandler::addReference(void *cookie, const eServiceReference &ref)
{
	// A null cookie adds nothing.
	if (cookie)
		static_cast<Listing *>(cookie)->refs.push_back(ref);
}

std::vector<eServiceReference> eServiceFileHandler::listFolder(const eString &folder)
{
	Listing listing;
	struct dirent **names = 0;
	int n = scandir(folder.c_str(), &names, 0, alphasort);
	if (n < 0)
		return listing.refs;
	eString base = folder;
	// A slash is added only when missing, so "/hdd" and "/hdd/" give the same paths.
	if (base.empty() || base.back() != '/')
		base += '/';
	for (int i = 0; i < n; ++i)
	{
		eString path = base + names[i]->d_name;
		// Each entry is freed once its name is copied, and the array itself after the loop, since
		// scandir leaves both to the caller.
		free(names[i]);
		struct stat st;
		// stat, not lstat: a link to a file is offered like the file.
		if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
			fileFound(&listing, path);
	}
	free(names);
	return listing.refs;
}

int eServiceFileHandler::addRef(const eServiceReference &ref)
{
	for (auto &r : refs_)
		if (r.first == ref)
			return ++r.second;
	refs_.emplace_back(ref, 1);
	return 1;
}

int eServiceFileHandler::removeRef(const eServiceReference &ref)
{
	for (auto it = refs_.begin(); it != refs_.end(); ++it)
	{
		if (!(it->first == ref))
			continue;
		int left = --it->second;
		// A count reaching zero removes the entry, so refCount then reports 0 and a further
		// removeRef returns -1.
		if (!left)
			refs_.erase(it);
		return left;
	}
	return -1;
}

int eServiceFileHandler::refCount(const eServiceReference &ref) const
{
	for (auto &r : refs_)
		if (r.first == ref)
			return r.second;
	return 0;
}
