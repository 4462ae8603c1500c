#ifndef HOST_ESERVICEFILE_H
#define HOST_ESERVICEFILE_H

#include <vector>

#include "eservice.h"

// The file browser's handler: while a folder is listed it offers each file
// to fileFound; other handlers add playable references through
// addReference with the cookie they were given.
class eServiceFileHandler : public eServiceHandler
{
public:
	enum { ID = 0x1000 };
	static eServiceFileHandler *getInstance();

	SigC::Signal2<void, void *, const eString &> fileFound;

	// The references found for one listing; the cookie of fileFound points
	// at such a listing.
	struct Listing
	{
		std::vector<eServiceReference> refs;
	};
	void addReference(void *cookie, const eServiceReference &ref);
	// Offers every file of the folder (sorted by name) and returns what the
	// handlers added.
	std::vector<eServiceReference> listFolder(const eString &folder);

	int addRef(const eServiceReference &ref) override;
	int removeRef(const eServiceReference &ref) override;
	int refCount(const eServiceReference &ref) const;

private:
	eServiceFileHandler();
	std::vector<std::pair<eServiceReference, int>> refs_;
};

#endif
