// Entry references, nodes and icons read through BNodeInfo. This test program's own file
// carries the icons of PlatformTest.rdef, whose pixels follow a formula.
#include "ElfFixture.h"
#include "TestFolders.h"

#include <AppResources.h>
#include <Bitmap.h>
#include <Entry.h>
#include <Node.h>
#include <NodeInfo.h>
#include <ResourceBlob.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Includes the transparent index, so that the comparison also covers see-through pixels. The plain
// numbers differ from the 7 that Bitmap() fills with.
const uint8 kFixtureColours[4] = {0, 31, 153, B_TRANSPARENT_MAGIC_CMAP8};

// Has to agree with the pixels in PlatformTest.rdef. Row and column count differently, so a
// transposed icon shows: row 0, column 1 gives index 3, while row 1, column 0 gives index 1.
uint8 MiniPixel(int32 row, int32 column)
{
	return kFixtureColours[(row * row + 3 * column + row * column) % 4];
}

// Row 1, column 2 gives 5 % 4 = 1, the colour 31; with the two swapped, 3 % 4 = 3 picks the
// transparent index.
uint8 LargePixel(int32 row, int32 column)
{
	return kFixtureColours[(row + column * column) % 4];
}

// Gives an empty string when the link cannot be resolved.
std::string OwnFile()
{
	char path[PATH_MAX];
	return realpath("/proc/self/exe", path) != nullptr ? path : "";
}

std::unique_ptr<BBitmap> Bitmap(int32 edge, color_space space = B_CMAP8)
{
	// BRect includes its right and bottom edges, so an edge of 16 runs from 0 to 15.
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, edge - 1, edge - 1), space);
	// A fill that no icon has, so that any write shows.
	std::memset(bitmap->Bits(), 7, size_t(bitmap->BitsLength()));
	return bitmap;
}

// Looks at the whole buffer, including any padding at the end of the rows, for a byte that differs
// from the fill.
bool Untouched(const BBitmap& bitmap)
{
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	for (int32 i = 0; i < bitmap.BitsLength(); i++) {
		if (bits[i] != 7)
			return false;
	}
	return true;
}

// Asks for an icon the way a caller would, from path to reference to node to info. A path that
// gives no reference is recorded as a failure without stopping the test, and `bitmap` may be null,
// which is passed on for GetIcon to judge.
status_t IconOf(const std::string& path, BBitmap* bitmap, icon_size which)
{
	entry_ref ref;
	EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
	BNode node(&ref);
	BNodeInfo info(&node);
	return info.GetIcon(bitmap, which);
}

TEST(EntryRefTest, NamesAnAbsolutePath)
{
	// A null wantPath marks a path that has to be refused. Paths are tidied as text, so /a/b need
	// not exist, and a ".." at the root stays there: "/a/b/../../../c" becomes "/c".
	const struct {
		const char* path;
		status_t want;
		const char* wantPath;
		const char* wantName;
	} cases[] = {
	        {"/usr/bin/env", B_OK, "/usr/bin/env", "env"},
	        {"//usr/./lib/../bin//env", B_OK, "/usr/bin/env", "env"},
	        {"/a/b/../../../c", B_OK, "/c", "c"},
	        {"/tmp/", B_OK, "/tmp", "tmp"},
	        {"relative/path", B_BAD_VALUE, nullptr, nullptr},
	        {"", B_BAD_VALUE, nullptr, nullptr},
	        {nullptr, B_BAD_VALUE, nullptr, nullptr},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
		entry_ref ref;
		// Starts from a filled reference, so that a refused path has to clear it rather than leave
		// the old one.
		ASSERT_EQ(ref.set_path("/old/ref"), B_OK);
		EXPECT_EQ(ref.set_path(c.path), c.want);
		if (c.wantPath == nullptr) {
			EXPECT_TRUE(ref.is_empty());
			EXPECT_EQ(ref.path(), nullptr);
			EXPECT_EQ(ref.name, nullptr);
			continue;
		}
		EXPECT_STREQ(ref.path(), c.wantPath);
		EXPECT_STREQ(ref.name, c.wantName);
	}
}

TEST(EntryRefTest, CopiesRenamesAndResolvesRelativePaths)
{
	entry_ref ref;
	ASSERT_EQ(ref.set_path("/tmp/one"), B_OK);
	// The copy needs strings of its own: renaming it must leave the name in `ref` as it was.
	entry_ref copy = ref;
	ASSERT_EQ(copy.set_name("two"), B_OK);
	EXPECT_STREQ(copy.path(), "/tmp/two");
	EXPECT_STREQ(copy.name, "two");
	EXPECT_STREQ(ref.name, "one");
	EXPECT_NE(copy, ref);
	EXPECT_EQ(copy.set_name("a/b"), B_BAD_VALUE);
	// An empty reference has no folder in which a name could stand.
	EXPECT_EQ(entry_ref().set_name("x"), B_BAD_VALUE);
	ref = copy;
	EXPECT_EQ(ref, copy);

	entry_ref relative;
	// Takes a relative path and resolves it against the working directory, whereas set_path
	// refuses one. The file does not have to exist.
	ASSERT_EQ(get_ref_for_path("some/file", &relative), B_OK);
	char cwd[PATH_MAX];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	EXPECT_EQ(std::string(relative.path()),
	          std::filesystem::path(std::string(cwd) + "/some/file").lexically_normal());
}

TEST(NodeTest, OpensOnlyWhatIsThere)
{
	TemporaryFolder folder("storage-test");
	const std::string file = folder.Write("file", {1});
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(file.c_str(), &ref), B_OK);
	BNode node(&ref);
	EXPECT_EQ(node.InitCheck(), B_OK);
	EXPECT_GE(node.FileDescriptor(), 0);
	EXPECT_STREQ(node.Path(), file.c_str());
	BEntry entry(&ref);
	EXPECT_TRUE(entry.Exists());
	EXPECT_TRUE(entry.IsFile());

	entry_ref missing;
	ASSERT_EQ(get_ref_for_path(folder.File("missing").c_str(), &missing), B_OK);
	// A reference to something missing and a reference that names nothing give different errors.
	EXPECT_EQ(BNode(&missing).InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(BEntry(&missing).Exists());
	entry_ref empty;
	EXPECT_EQ(BNode(&empty).InitCheck(), B_BAD_VALUE);
	// The cast picks the constructor for references; a bare nullptr would fit the one for paths as
	// well.
	EXPECT_EQ(BNode(static_cast<const entry_ref*>(nullptr)).InitCheck(), B_BAD_VALUE);

	// A node that failed to open makes the info object fail too, and GetIcon then has to answer
	// without touching the bitmap.
	BNode failed(&missing);
	BNodeInfo info(&failed);
	EXPECT_EQ(info.InitCheck(), B_BAD_VALUE);
	auto bitmap = Bitmap(16);
	EXPECT_EQ(info.GetIcon(bitmap.get(), B_MINI_ICON), B_NO_INIT);
	EXPECT_TRUE(Untouched(*bitmap));
}

// A path can name a FIFO that nothing writes to; opening it must not wait for a writer.
TEST(NodeTest, OpensAFifoWithoutWaitingForAWriter)
{
	using namespace std::chrono_literals;
	TemporaryFolder folder("storage-test");
	const std::string fifo = folder.File("fifo");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	std::promise<std::pair<status_t, status_t>> done;
	std::future<std::pair<status_t, status_t>> result = done.get_future();
	// Opens the FIFO on a thread of its own, so that an open which blocks is noticed by the timed
	// wait below instead of hanging the test.
	std::thread reader([&] {
		BNode node(fifo.c_str());
		BNodeInfo info(&node);
		auto bitmap = Bitmap(16);
		status_t icon = info.GetIcon(bitmap.get(), B_MINI_ICON);
		EXPECT_TRUE(Untouched(*bitmap));
		done.set_value({node.InitCheck(), icon});
	});
	// Noted before the rescue loop, which would otherwise make a blocked open look like a success.
	const bool waited = result.wait_for(10s) != std::future_status::ready;
	// A reader stuck in open is let go by a writer coming and going, so that the test ends.
	for (int tries = 0; tries < 1000 && result.wait_for(10ms) != std::future_status::ready; tries++) {
		// With O_NONBLOCK, opening a FIFO for writing fails at once when no reader has it open, so
		// the rescue cannot get stuck itself.
		int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
		if (writer >= 0)
			close(writer);
	}
	// Has to come before the assertion: ASSERT_FALSE returns on failure, and destroying a thread
	// that was not joined ends the process. The thread also uses locals of this test by reference.
	reader.join();
	ASSERT_FALSE(waited) << "opening the FIFO waited for a writer";
	const auto [node, icon] = result.get();
	EXPECT_EQ(node, B_OK);
	// The FIFO opens well but holds no resources, so the icon is merely not found.
	EXPECT_EQ(icon, B_NAME_NOT_FOUND);
}

TEST(NodeInfoTest, ReadsBothIconsOfAFile)
{
	const struct {
		icon_size which;
		uint8 (*pixel)(int32, int32);
	} cases[] = {{B_MINI_ICON, MiniPixel}, {B_LARGE_ICON, LargePixel}};
	for (const auto& c : cases) {
		SCOPED_TRACE(int32(c.which));
		// The value of an icon_size is also the edge of the icon in pixels.
		const int32 edge = int32(c.which);
		auto bitmap = Bitmap(edge);
		ASSERT_EQ(IconOf(OwnFile(), bitmap.get(), c.which), B_OK);
		const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
		for (int32 row = 0; row < edge; row++) {
			for (int32 column = 0; column < edge; column++) {
				// Steps by BytesPerRow rather than by the edge, since rows may be padded. Stops at
				// the first wrong pixel to keep the output short.
				ASSERT_EQ(bits[row * bitmap->BytesPerRow() + column], c.pixel(row, column))
				        << "row " << row << " column " << column;
			}
		}
	}
}

TEST(NodeInfoTest, RefusesBitmapsThatDoNotFitTheIcon)
{
	// This program's file carries both icons, so a refusal here is due to the bitmap or the size
	// asked for, not to a missing icon.
	const struct {
		const char* label;
		int32 edge;
		color_space space;
		icon_size which;
	} cases[] = {
	        {"mini icon into 32 by 32", 32, B_CMAP8, B_MINI_ICON},
	        {"large icon into 16 by 16", 16, B_CMAP8, B_LARGE_ICON},
	        {"mini icon into 15 by 15", 15, B_CMAP8, B_MINI_ICON},
	        {"mini icon into RGB32", 16, B_RGB32, B_MINI_ICON},
	        {"an unknown size", 24, B_CMAP8, icon_size(24)},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.label);
		auto bitmap = Bitmap(c.edge, c.space);
		EXPECT_EQ(IconOf(OwnFile(), bitmap.get(), c.which), B_BAD_VALUE);
		EXPECT_TRUE(Untouched(*bitmap));
	}
	EXPECT_EQ(IconOf(OwnFile(), nullptr, B_MINI_ICON), B_BAD_VALUE);
}

TEST(NodeInfoTest, LeavesTheBitmapWhenTheFileHasNoFittingIcon)
{
	TemporaryFolder folder("storage-test");
	// Carries the right type and name but only 10 bytes, where a mini icon needs 16 * 16 = 256.
	resource_entry shortIcon{B_MINI_ICON_TYPE, 101, B_MINI_ICON_RESOURCE, std::vector<uint8>(10, 1)};
	std::vector<uint8> blob;
	ASSERT_EQ(flatten_resource_blob({shortIcon}, &blob), B_OK);
	// Right type, id and length; only the name differs, which shows that the icon is looked up by
	// name.
	resource_entry otherName{B_MINI_ICON_TYPE, 101, "some other icon", std::vector<uint8>(256, 1)};
	std::vector<uint8> otherBlob;
	ASSERT_EQ(flatten_resource_blob({otherName}, &otherBlob), B_OK);
	// A file without the icon, whether or not it is an ELF file, gives B_NAME_NOT_FOUND. An icon
	// that is there but has the wrong length gives B_BAD_DATA.
	const struct {
		const char* label;
		std::string path;
		status_t want;
	} cases[] = {
	        {"not ELF", folder.Write("text", {'h', 'i', '\n'}), B_NAME_NOT_FOUND},
	        {"ELF without resources", folder.Write("plain", MakeElf(true, ".text", {1, 2}).bytes),
	         B_NAME_NOT_FOUND},
	        {"icon under another name",
	         folder.Write("other", MakeElf(true, B_RESOURCE_SECTION_NAME, otherBlob).bytes),
	         B_NAME_NOT_FOUND},
	        {"icon of the wrong size",
	         folder.Write("short", MakeElf(true, B_RESOURCE_SECTION_NAME, blob).bytes), B_BAD_DATA},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.label);
		auto bitmap = Bitmap(16);
		EXPECT_EQ(IconOf(c.path, bitmap.get(), B_MINI_ICON), c.want);
		EXPECT_TRUE(Untouched(*bitmap));
	}
}

} // namespace
