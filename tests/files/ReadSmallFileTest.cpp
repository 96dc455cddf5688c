// Reading back a kept file: a regular file within its limit, through a link as ReplaceFile
// follows one, and nothing else.
#include <ReadSmallFile.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "TestFolders.h"

namespace {

namespace fs = std::filesystem;

TEST(ReadSmallFileTest, ReadsARegularFileWithinItsLimitAndNothingElse)
{
	// The names cover one kind of entry each. The link "dangling" points at a path that is never
	// created, so it has to count as missing, not as a failure. Nothing ever opens the fifo for
	// writing, and a plain blocking open for reading would hang the test there.
	TemporaryFolder folder("read-small-file");
	WriteFile(folder.Path() / "items", "0123456789");
	fs::create_symlink(folder.Path() / "items", folder.Path() / "link");
	fs::create_symlink(folder.Path() / "nowhere", folder.Path() / "dangling");
	fs::create_directory(folder.Path() / "folder");
	ASSERT_EQ(mkfifo((folder.Path() / "fifo").c_str(), 0600), 0);

	// The limit is inclusive: "items" holds ten bytes, so 10 reads it and 9 fails. Where nothing
	// is read, `contents` must keep the text it had before the call.
	struct Case {
		const char* name;
		size_t limit;
		ReadResult want;
		std::string contents;
	} cases[] = {
	        {"items", 10, ReadResult::Read, "0123456789"},
	        {"items", 9, ReadResult::Failed, "untouched"},
	        {"link", 100, ReadResult::Read, "0123456789"},
	        {"missing", 100, ReadResult::Missing, "untouched"},
	        {"missing/below", 100, ReadResult::Missing, "untouched"},
	        {"dangling", 100, ReadResult::Missing, "untouched"},
	        {"fifo", 100, ReadResult::Failed, "untouched"},
	        {"folder", 100, ReadResult::Failed, "untouched"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.limit));
		std::string contents = "untouched";
		std::string why;
		EXPECT_EQ(ReadSmallFile((folder.Path() / c.name).c_str(), c.limit, &contents, &why), c.want);
		EXPECT_EQ(contents, c.contents);
		// Only a failure gives a reason; a missing file leaves `why` empty.
		EXPECT_EQ(why.empty(), c.want != ReadResult::Failed) << why;
	}
}

} // namespace
