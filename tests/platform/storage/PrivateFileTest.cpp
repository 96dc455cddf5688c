/*
 * Checks that a private file is replaced whole and read back within bounds, using real files in a
 * temporary folder. The tests walk tables of cases and compare both the returned status and what
 * is on disk afterwards. The replacing tests also compare the folder's listing, where a leftover
 * temporary file would show. Umask, size limit and signal handling belong to the whole process, so
 * they are changed just around the call.
 */
#include <PrivateFile.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "TestFolders.h"

namespace {

namespace fs = std::filesystem;

// The whole file, with these permissions.
void WriteFile(const fs::path& path, const std::string& text, mode_t mode)
{
	::WriteFile(path, text);
	// The mode is set after writing because the umask would take bits from a mode given at
	// creation.
	ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

TEST(PrivateFileTest, ReplacesWholeForTheOwnerAlone)
{
	enum class Before { Nothing, WideFile, Link };
	struct Case {
		const char* what;
		Before before;
		mode_t umask;
	} cases[] = {
	        {"a new file under a permissive umask", Before::Nothing, 0},
	        {"a new file under a umask that takes the owner's write", Before::Nothing, 0277},
	        {"a file readable by everyone", Before::WideFile, 022},
	        {"a link to another file", Before::Link, 022},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		TemporaryFolder folder("private-file");
		const fs::path path = folder.Path() / "items";
		const fs::path target = folder.Path() / "target";
		ino_t oldInode = 0;
		if (c.before == Before::WideFile) {
			// These 37 bytes outlast the 10 bytes of new text, so writing over them without
			// truncating would leave a tail.
			WriteFile(path, "old text that is longer than the new\n", 0644);
			struct stat info;
			ASSERT_EQ(stat(path.c_str(), &info), 0);
			oldInode = info.st_ino;
		} else if (c.before == Before::Link) {
			WriteFile(target, "the link's target\n", 0644);
			fs::create_symlink(target, path);
		}

		{
			// A file created with 0600 under the umask 0277 gets 0400, so the 0600 expected below
			// cannot come from the creation mode alone.
			ScopedUmask mask(c.umask);
			ASSERT_EQ(replace_private_file(path.c_str(), "item \"/a\"\n"), B_OK);
		}

		struct stat info;
		// lstat looks at the path itself, so a link still standing there fails the regular-file
		// check instead of being followed.
		ASSERT_EQ(lstat(path.c_str(), &info), 0);
		EXPECT_TRUE(S_ISREG(info.st_mode));
		EXPECT_EQ(info.st_mode & 07777, 0600u);
		EXPECT_EQ(info.st_uid, getuid());
		EXPECT_EQ(ReadFile(path), "item \"/a\"\n");
		if (c.before == Before::WideFile) {
			EXPECT_NE(info.st_ino, oldInode) << "the old file was written in place";
		}
		if (c.before == Before::Link) {
			EXPECT_EQ(ReadFile(target), "the link's target\n");
			EXPECT_EQ(folder.Listing(), "items target");
		} else {
			EXPECT_EQ(folder.Listing(), "items");
		}
	}
}

TEST(PrivateFileTest, AFailureKeepsWhatWasThereAndLeavesNoTemporary)
{
	struct Case {
		const char* what;
		std::string path; // below the folder
		status_t want;
		bool sizeLimit = false;
	} cases[] = {
	        {"a folder stands at the path", "folder", B_IS_A_DIRECTORY},
	        {"the folder is missing", "missing/items", B_ENTRY_NOT_FOUND},
	        {"a file stands where the folder should be", "items/inner", B_NOT_A_DIRECTORY},
	        {"a path that names a folder", "folder/", B_BAD_VALUE},
	        {"the write fails beyond the file size limit", "items", B_IO_ERROR, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		TemporaryFolder folder("private-file");
		const std::string old = "old\n";
		WriteFile(folder.Path() / "items", old, 0600);
		fs::create_directory(folder.Path() / "folder");
		const std::string path = (folder.Path() / c.path).string();
		const std::string big(1000, 'x');

		status_t status = B_OK;
		if (c.sizeLimit) {
			// Going past the limit raises SIGXFSZ, which ends the process by default; while it is
			// ignored, the write fails with an error instead.
			void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
			struct rlimit saved {};
			getrlimit(RLIMIT_FSIZE, &saved);
			struct rlimit small = saved;
			// Lowering just the soft limit lets an unprivileged process raise it again. At 100
			// bytes the 1000 of the new text cannot be written whole.
			small.rlim_cur = 100;
			setrlimit(RLIMIT_FSIZE, &small);
			status = replace_private_file(path.c_str(), big);
			setrlimit(RLIMIT_FSIZE, &saved);
			std::signal(SIGXFSZ, handler);
		} else {
			status = replace_private_file(path.c_str(), big);
		}

		EXPECT_EQ(status, c.want);
		EXPECT_EQ(ReadFile(folder.Path() / "items"), old);
		EXPECT_TRUE(fs::is_empty(folder.Path() / "folder"));
		EXPECT_EQ(folder.Listing(), "folder items");
	}
	EXPECT_EQ(replace_private_file(nullptr, "x"), B_BAD_VALUE);
	EXPECT_EQ(replace_private_file("", "x"), B_BAD_VALUE);
}

TEST(PrivateFileTest, ReadsARegularFileOnlyAndWithinItsLimit)
{
	TemporaryFolder folder("private-file");
	// Ten bytes fit the limit of 10 exactly; with 9 the file is refused, not cut short.
	WriteFile(folder.Path() / "items", "0123456789", 0600);
	fs::create_symlink(folder.Path() / "items", folder.Path() / "link");
	fs::create_directory(folder.Path() / "folder");
	// Nobody writes to this fifo, so a plain blocking open for reading would hang the test here.
	ASSERT_EQ(mkfifo((folder.Path() / "fifo").c_str(), 0600), 0);

	struct Case {
		const char* name;
		size_t limit;
		status_t want;
		std::string contents;
	} cases[] = {
	        {"items", 10, B_OK, "0123456789"},
	        {"items", 9, B_BAD_DATA, "untouched"},
	        {"missing", 100, B_ENTRY_NOT_FOUND, "untouched"},
	        {"link", 100, B_NOT_ALLOWED, "untouched"},
	        {"fifo", 100, B_NOT_ALLOWED, "untouched"},
	        {"folder", 100, B_IS_A_DIRECTORY, "untouched"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.limit));
		// A failed read has to leave the caller's string as it was, which this marker shows.
		std::string contents = "untouched";
		EXPECT_EQ(read_private_file((folder.Path() / c.name).c_str(), &contents, c.limit), c.want);
		EXPECT_EQ(contents, c.contents);
	}
}

} // namespace
