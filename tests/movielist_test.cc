// The movie list: which entries of the drive and the title folder become
// rows, with which kind and target.

#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "movora_view.h"
#include "settings.h"

namespace
{
// Builds a movora_View over the files laid out in the test box and reads its list back as Row
// values, so that each test compares the whole list at once. rows() turns every text entry into a
// Row of its text, its key as the kind and its help text as the target; the dvd, iso and drive
// helpers give the kinds 0, 1 and 2. Each test lays out the drive node and the folder first, then
// calls build() or create_movielist(). TearDown drops the view before the box's own teardown runs.
struct Row
{
	std::string text;
	intptr_t kind;         // -1: the separator
	std::string target;
	bool operator==(const Row &o) const { return text == o.text && kind == o.kind && target == o.target; }
};

// gtest prints a failed comparison of Row vectors through this, so a mismatch shows as brace
// literals like the expected values.
std::ostream &operator<<(std::ostream &os, const Row &row)
{
	return os << "{\"" << row.text << "\", " << row.kind << ", \"" << row.target << "\"}";
}

class MovieListTest : public BoxTest
{
protected:
	std::unique_ptr<movora_View> view;

	// The list is filled when the view is constructed, so the files must be in place before this
	// is called; later changes show only after create_movielist().
	void build() { view.reset(new movora_View); }

	std::vector<Row> rows() const
	{
		std::vector<Row> out;
		eListBox<eListBoxEntryText> *list = view->list();
		for (int i = 0; i < list->getCount(); ++i)
		{
			// Anything that is not a text entry must be a separator that cannot be selected; it is
			// recorded as separator() so the expected vectors can be compared without a special
			// case.
			eListBoxEntry *entry = list->entryAt(i);
			if (auto *text = dynamic_cast<eListBoxEntryText *>(entry))
				out.push_back({text->getText(), (intptr_t)text->getKey(), text->getHelpText()});
			else
			{
				EXPECT_NE(dynamic_cast<eListBoxEntrySeparator *>(entry), nullptr);
				EXPECT_FALSE(entry->isSelectable());
				out.push_back({"", -1, ""});
			}
		}
		return out;
	}

	static Row dvd(const std::string &name) { return {name, 0, "/hdd/dvd/" + name}; }
	static Row iso(const std::string &name) { return {name, 1, "/hdd/dvd/" + name}; }
	static Row drive() { return {"Play movie from Device /dev/cdroms/cdrom0", 2, kDrive}; }
	static Row separator() { return {"", -1, ""}; }

	void TearDown() override
	{
		// The view is destroyed while the box it was built in still exists.
		view.reset();
		BoxTest::TearDown();
	}
};

TEST_F(MovieListTest, DriveFoldersAndImagesInSortedOrder)
{
	writeFile(kDrive, "");
	makeDvdFolder("/hdd/dvd/A Film");
	writeFile("/hdd/dvd/b.iso", "image");
	makeDirs("/hdd/dvd/c");
	build();
	// The drive row and a separator come first, then the folder's entries. Folder c has no
	// VIDEO_TS, so it is journaled as found but gets no row.
	EXPECT_EQ(rows(), (std::vector<Row>{drive(), separator(), dvd("A Film"), iso("b.iso")}));
	EXPECT_NE(journalIndex("debug [Calcina] added Device: /dev/cdroms/cdrom0"), -1);
	EXPECT_NE(journalIndex("debug [Calcina] found: A Film - is dir: 1 - is file: 0"), -1);
	EXPECT_NE(journalIndex("debug [Calcina] added DVD: A Film"), -1);
	EXPECT_NE(journalIndex("debug [Calcina] found: b.iso - is dir: 0 - is file: 1"), -1);
	EXPECT_NE(journalIndex("debug [Calcina] added ISO: b.iso"), -1);
	EXPECT_NE(journalIndex("debug [Calcina] found: c - is dir: 1 - is file: 0"), -1);
	EXPECT_EQ(journalIndex("added DVD: c"), -1);
}

TEST_F(MovieListTest, WhichEntriesBecomeRows)
{
	makeDirs("/hdd/dvd");
	const char *images[] = {"film.Iso", "FILM.ISO", ".iso", "100%s.iso", "big image.iso"};
	for (const char *name : images)
		writeFile(std::string("/hdd/dvd/") + name, "x");
	for (const char *name : {"film.img", "iso", "a", "notes.txt", "iso.iso.bak"})
		writeFile(std::string("/hdd/dvd/") + name, "x");
	makeDvdFolder("/hdd/dvd/Upper");
	makeDirs("/hdd/dvd/lower/video_ts");
	writeFile("/hdd/dvd/FileNamedLikeIt/VIDEO_TS", "");
	makeDirs("/hdd/dvd/Empty Folder");
	makeDirs("/hdd/dvd/Wrong/VIDEO");
	makeDvdFolder("/hdd/elsewhere/Linked Target");
	writeFile("/hdd/elsewhere/target.img", "x");
	ASSERT_EQ(symlink("/hdd/elsewhere/Linked Target", "/hdd/dvd/link to folder"), 0);
	ASSERT_EQ(symlink("/hdd/elsewhere/target.img", "/hdd/dvd/link.iso"), 0);
	ASSERT_EQ(symlink("/hdd/nowhere.iso", "/hdd/dvd/dangling.iso"), 0);
	ASSERT_EQ(mkfifo("/hdd/dvd/pipe.iso", 0644), 0);
	const std::string odd[] = {"it's \"quoted\"", "new\nline", "tab\there: (1) & $x"};
	for (const std::string &name : odd)
		makeDvdFolder("/hdd/dvd/" + name);

	build();
	// Names are sorted byte by byte, so upper case comes before lower case (FILM.ISO before big
	// image.iso). The .iso suffix matches in any case, and VIDEO_TS may be a file or lower case.
	// Symlinks are followed. A dangling link, a fifo, an empty folder, a folder holding only
	// VIDEO, and names like iso.iso.bak give no row.
	EXPECT_EQ(rows(), (std::vector<Row>{
		iso(".iso"), iso("100%s.iso"), iso("FILM.ISO"), dvd("FileNamedLikeIt"), dvd("Upper"),
		iso("big image.iso"), iso("film.Iso"), dvd(odd[0]), dvd("link to folder"), iso("link.iso"),
		dvd("lower"), dvd(odd[1]), dvd(odd[2]),
	}));
	// The % in the name reaches the debug line unchanged.
	EXPECT_NE(journalIndex("debug [Calcina] added ISO: 100%s.iso"), -1);
}

TEST_F(MovieListTest, EmptyFolderWithoutDriveGivesAnEmptyList)
{
	makeDirs("/hdd/dvd");
	build();
	EXPECT_EQ(view->list()->getCount(), 0);
	// Without a drive or entries, not even a [Calcina] line is journaled.
	EXPECT_EQ(journalIndex("[Calcina]"), -1);
}

TEST_F(MovieListTest, MissingFolderLeavesOnlyTheDrive)
{
	writeFile(kDrive, "");
	makeDvdFolder("/hdd/dvd/Old");
	build();
	// moviepath is the global the list reads. It is pointed at a folder that does not exist and
	// the list is cleared, so the rebuild shows only what survives without the folder: the drive
	// row and its separator.
	moviepath = "/hdd/gone";
	view->list()->clearList();
	view->create_movielist();
	EXPECT_EQ(rows(), (std::vector<Row>{drive(), separator()}));
}

TEST_F(MovieListTest, RebuildReflectsTheFolderNow)
{
	makeDvdFolder("/hdd/dvd/First");
	build();
	ASSERT_EQ(rows(), (std::vector<Row>{dvd("First")}));
	makeDvdFolder("/hdd/dvd/Second");
	writeFile(kDrive, "");
	view->create_movielist();
	// Both the new folder and the drive appear, and the earlier row is not repeated.
	EXPECT_EQ(rows(), (std::vector<Row>{drive(), separator(), dvd("First"), dvd("Second")}));
	unlink(kDrive);
	view->create_movielist();
	EXPECT_EQ(rows(), (std::vector<Row>{dvd("First"), dvd("Second")}));
}

TEST_F(MovieListTest, OtherDriveAndFolderComeFromTheSettings)
{
	makeDvdFolder("/hdd/films/Movie");
	writeFile("/dev/cdroms/cdrom1", "");
	// The settings keys override both the default folder and the drive node, which also changes
	// the drive row's text.
	storeText("/movora/settings/moviepath", "/hdd/films");
	storeText("/movora/dvd/device", "/dev/cdroms/cdrom1");
	build();
	EXPECT_EQ(rows(), (std::vector<Row>{
		{"Play movie from Device /dev/cdroms/cdrom1", 2, "/dev/cdroms/cdrom1"}, separator(),
		{"Movie", 0, "/hdd/films/Movie"},
	}));
}
}
