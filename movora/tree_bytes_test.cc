// Summing a tree of files: links are not followed, an inode counts once,
// and the dot-files at the top can be passed over as a shell's * does.

#include <sys/mount.h>
#include <unistd.h>

#include "harness.h"
#include "tree_bytes.h"

namespace
{

class TreeBytesTest : public BoxTest
{
};

TEST_F(TreeBytesTest, CountsEachFileOnceAndFollowsNoLink)
{
	const std::string tree = "/tmp/tree";
	writeFile(tree + "/VIDEO_TS/VTS_01_1.VOB", std::string(1000, 'v'));
	writeFile(tree + "/.DS_Store", std::string(100, 'd'));
	writeFile(tree + "/VIDEO_TS/.hidden", std::string(10, 'h'));
	writeFile("/tmp/outside", std::string(50000, 'o'));
	ASSERT_EQ(link((tree + "/VIDEO_TS/VTS_01_1.VOB").c_str(), (tree + "/VIDEO_TS/again.vob").c_str()), 0);
	ASSERT_EQ(symlink("/tmp/outside", (tree + "/VIDEO_TS/link").c_str()), 0);
	// A loop of links, and a folder bound below itself.
	ASSERT_EQ(symlink("..", (tree + "/VIDEO_TS/up").c_str()), 0);
	makeDirs(tree + "/VIDEO_TS/inner");
	ASSERT_EQ(mount(tree.c_str(), (tree + "/VIDEO_TS/inner").c_str(), 0, MS_BIND, 0), 0);

	EXPECT_EQ(treeBytes(tree), 1110u);
	EXPECT_EQ(treeBytes(tree, TreeTop::SkipHidden), 1010u);
	EXPECT_EQ(treeBytes(tree + "/VIDEO_TS/link"), 0u);
	EXPECT_EQ(treeBytes("/tmp/missing"), 0u);
	umount2((tree + "/VIDEO_TS/inner").c_str(), MNT_DETACH);
}

} // namespace
