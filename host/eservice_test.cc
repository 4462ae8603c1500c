/*
 * Tests the service registry and the file handler through a Recorder handler that logs played
 * paths and, when wired to fileFound, offers a reference for each name ending in .iso. The cases
 * check registration and routing by type with their journal lines, folder listing in sorted order
 * with links followed, and reference counting.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "eservicefile.h"
#include "harness.h"

namespace
{
struct Recorder : public eServiceHandler
{
	std::vector<eString> played;
	explicit Recorder(int id) : eServiceHandler(id) {}
	int play(const eServiceReference &ref, int) override
	{
		played.push_back(ref.path);
		return 0;
	}
	// Offers a reference for every file ending in ".iso".
	void found(void *cookie, const eString &name)
	{
		// The length check skips a bare ".iso"; for "/hdd/a.iso", the last four characters start
		// at size minus 4.
		if (name.size() > 4 && name.compare(name.size() - 4, 4, ".iso") == 0)
		{
			eServiceReference ref;
			// Using the handler's own id as the type routes the reference back to it through the
			// registry.
			ref.type = id;
			ref.path = name;
			// The cookie is the listing in progress, so the reference lands in that listFolder
			// call's result.
			eServiceFileHandler::getInstance()->addReference(cookie, ref);
		}
	}
};

class Services : public BoxTest
{
};
}

TEST_F(Services, ReferencesGoToTheHandlerOfTheirType)
{
	eServiceInterface *si = eServiceInterface::getInstance();
	Recorder handler(0x7f0);
	ASSERT_EQ(si->registerHandler(0x7f0, &handler), 0);
	// The same id twice is refused, and the first handler stays registered.
	EXPECT_LT(si->registerHandler(0x7f0, &handler), 0);
	EXPECT_LT(si->registerHandler(0x7f1, nullptr), 0);
	eServiceReference ref;
	ref.type = 0x7f0;
	ref.path = "/hdd/a.iso";
	EXPECT_EQ(si->play(ref), 0);
	EXPECT_EQ(handler.played, std::vector<eString>{"/hdd/a.iso"});
	ref.type = -1;
	// Type -1 has no handler, so play fails and nothing is recorded.
	EXPECT_EQ(si->play(ref), -1);
	EXPECT_EQ(si->unregisterHandler(0x7f0), 0);
	EXPECT_EQ(si->getServiceHandler(0x7f0), nullptr);
	EXPECT_LT(si->unregisterHandler(0x7f0), 0);
	EXPECT_GE(journalIndex("service register 0x7f0"), 0);
	EXPECT_GE(journalIndex("service play /hdd/a.iso"), 0);
	EXPECT_GE(journalIndex("service unregister 0x7f0"), 0);
}

TEST_F(Services, ListingOffersEachFileInOrderAndCollectsTheReferences)
{
	writeFile("/hdd/b.iso", "");
	writeFile("/hdd/a.iso", "");
	writeFile("/hdd/notes.txt", "");
	// A directory named like an image is not a regular file, so it is not offered.
	makeDirs("/hdd/folder.iso");
	ASSERT_EQ(symlink("/hdd/a.iso", "/hdd/c.iso"), 0);
	// The dangling link fails stat and is skipped, while c.iso follows its link to a.iso and is
	// offered.
	ASSERT_EQ(symlink("/hdd/missing", "/hdd/d.iso"), 0);
	Recorder handler(0x7f2);
	std::vector<eString> offered;
	auto *files = eServiceFileHandler::getInstance();
	sigc::connection c1 = files->fileFound.connect(sigc::mem_fun(handler, &Recorder::found));
	sigc::connection c2 = files->fileFound.connect([&](void *, const eString &name) { offered.push_back(name); });
	std::vector<eServiceReference> refs = files->listFolder("/hdd");
	c1.disconnect();
	c2.disconnect();
	// Names are offered in alphabetical order; notes.txt is offered but gets no reference, leaving
	// three.
	EXPECT_EQ(offered, (std::vector<eString>{"/hdd/a.iso", "/hdd/b.iso", "/hdd/c.iso", "/hdd/notes.txt"}));
	ASSERT_EQ(refs.size(), 3u);
	EXPECT_EQ(refs[0].path, "/hdd/a.iso");
	EXPECT_EQ(refs[2].path, "/hdd/c.iso");
	// A missing folder gives an empty result rather than an error.
	EXPECT_TRUE(files->listFolder("/hdd/nothing-here").empty());
}

TEST_F(Services, FileHandlerCountsReferences)
{
	auto *files = eServiceFileHandler::getInstance();
	eServiceReference ref;
	ref.type = 0x7f3;
	ref.path = "/hdd/x.iso";
	EXPECT_EQ(files->addRef(ref), 1);
	EXPECT_EQ(files->addRef(ref), 2);
	EXPECT_EQ(files->refCount(ref), 2);
	EXPECT_EQ(files->removeRef(ref), 1);
	EXPECT_EQ(files->removeRef(ref), 0);
	EXPECT_EQ(files->refCount(ref), 0);
	// Removing a reference whose count is gone returns -1.
	EXPECT_EQ(files->removeRef(ref), -1);
}
