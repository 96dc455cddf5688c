// A store whose output fails at any step leaves the old file as it was; where no temporary
// file can be made beside it, the file is rewritten in place.
#include "FaultSweep.h"
#include "IniTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct stat StatOf(const std::string& path)
{
	struct stat info {};
	EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
	return info;
}

IniFile Document()
{
	IniFile document;
	document.WriteString("Newsperch", "ProxyServer", "proxy.example");
	document.WriteInt("Newsperch", "ProxyPort", 8080);
	document.AddSection("Empty");
	return document;
}

const char* kStored = "[Newsperch]\nProxyServer=proxy.example\nProxyPort=8080\n\n[Empty]\n\n";

// The temporary is a file without a name where the file system has them; the same store runs
// with a named one, as where it has none.
enum class Temporary { AsTheFolderAllows, Named };

// Makes the next store of this thread use a named temporary, when asked to.
class ScopedTemporary {
public:
	explicit ScopedTemporary(Temporary kind)
	{
		if (kind == Temporary::Named)
			fNamed.emplace(IniFaults::Point::UnnamedFile, 1);
	}

private:
	std::optional<ScopedFault> fNamed;
};

TEST(StoreFailureTest, AnyFailedOutputStepKeepsTheOldFile)
{
	for (Temporary kind : {Temporary::AsTheFolderAllows, Temporary::Named}) {
		SCOPED_TRACE(kind == Temporary::Named ? "named temporary" : "temporary as the folder allows");
		TemporaryFolder folder;
		const std::string path = folder.File("settings");
		const std::string old = "[Newsperch]\nProxyAuth=user:secret\n\n";
		IniFile document = Document();
		int n = 1;
		for (; n <= kMaxSweep; n++) {
			SCOPED_TRACE(n);
			WriteFile(path, old);
			ASSERT_EQ(chmod(path.c_str(), 0600), 0);
			bool stored = false;
			bool fired = false;
			{
				ScopedTemporary temporary(kind);
				ScopedFault fault(IniFaults::Point::Output, n);
				// Both ways of reporting, in turn.
				if (n % 2 == 0)
					stored = document.Store(path.c_str(), false);
				else
					try {
						stored = document.Store(path.c_str(), true);
					} catch (const IniFile::EFileError&) {
					}
				fired = fault.Fired();
			}
			if (!fired) {
				EXPECT_TRUE(stored);
				break;
			}
			EXPECT_FALSE(stored);
			EXPECT_EQ(ReadFile(path), old);
			EXPECT_EQ(StatOf(path).st_mode & 07777, 0600u);
			EXPECT_EQ(folder.Listing(), "settings");
		}
		// The mode of the new file, sixteen writes, then the flush, the sync, the close and the
		// step that gives it the old file's name.
		EXPECT_EQ(n, 1 + 16 + 4 + 1);
		EXPECT_EQ(ReadFile(path), kStored);
		EXPECT_EQ(StatOf(path).st_mode & 07777, 0600u);
	}
}

// Under an open umask the new file is made as wide as it can be; it must still never be wider
// than the file it replaces, since whoever opens it while it is wider reads all that follows.
TEST(StoreFailureTest, TheNewFileIsNeverWiderThanTheOldOne)
{
	TemporaryFolder folder;
	const std::string path = folder.File("settings");
	IniFile document = Document();
	const ScopedUmask open(0);
	for (mode_t mode : {0600, 0640, 0604}) {
		SCOPED_TRACE(mode);
		WriteFile(path, "[Newsperch]\nProxyAuth=user:secret\n\n");
		ASSERT_EQ(chmod(path.c_str(), mode), 0);
		int looks = 0;
		std::string wider;
		const auto look = [&] {
			looks++;
			for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
				const mode_t seen = StatOf(entry.path().string()).st_mode & 07777;
				if ((seen & ~mode) != 0)
					wider += entry.path().filename().string() + " ";
			}
		};
		{
			// Only a named temporary can be seen in the folder.
			ScopedTemporary named(Temporary::Named);
			ScopedFault watch(IniFaults::Point::Output, kMaxSweep, look);
			EXPECT_TRUE(document.Store(path.c_str(), true));
		}
		EXPECT_GT(looks, 0);
		EXPECT_EQ(wider, "");
		EXPECT_EQ(StatOf(path).st_mode & 07777, mode);
	}
}

// Where the file system has unnamed files, the text is written to one and given a name only when
// it is whole: a save killed while it writes leaves nothing behind.
TEST(StoreFailureTest, TheTextIsWrittenToAFileWithoutAName)
{
	TemporaryFolder folder;
	const int probe = open(folder.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
	if (probe < 0)
		GTEST_SKIP() << "no unnamed files in the temporary folder";
	close(probe);
	const std::string path = folder.File("settings");
	WriteFile(path, "[Newsperch]\nProxyAuth=user:secret\n\n");
	IniFile document = Document();
	std::string seen;
	int looks = 0;
	const auto look = [&] {
		looks++;
		if (seen.empty() && folder.Listing() != "settings")
			seen = folder.Listing();
	};
	{
		ScopedFault watch(IniFaults::Point::Output, kMaxSweep, look);
		EXPECT_TRUE(document.Store(path.c_str(), true));
	}
	EXPECT_GT(looks, 0);
	EXPECT_EQ(seen, "");
	EXPECT_EQ(ReadFile(path), kStored);
}

// Stores of one file at once, each with a named temporary: a store that makes its temporary
// while another removes what killed stores left must not lose it to that one.
TEST(StoreFailureTest, StoresAtOnceKeepTheirNamedTemporaries)
{
	TemporaryFolder folder;
	const std::string path = folder.File("settings");
	constexpr int kThreads = 4;
	constexpr int kStores = 300;
	std::vector<int> failed(kThreads, 0);
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; t++)
		threads.emplace_back([&, t] {
			IniFile document = Document();
			for (int i = 0; i < kStores; i++) {
				ScopedTemporary named(Temporary::Named);
				if (!document.Store(path.c_str(), false))
					failed[t]++;
			}
		});
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(failed, std::vector<int>(kThreads, 0));
	EXPECT_EQ(ReadFile(path), kStored);
	EXPECT_EQ(folder.Listing(), "settings");
}

TEST(StoreFailureTest, WithoutATemporaryTheFileIsRewrittenInPlace)
{
	TemporaryFolder folder;
	const std::string path = folder.File("settings");
	WriteFile(path, "old text that is longer than what replaces it, all of it to be cut away");
	ASSERT_EQ(chmod(path.c_str(), 0640), 0);
	const ino_t inode = StatOf(path).st_ino;
	IniFile document = Document();
	{
		ScopedFault fault(IniFaults::Point::TemporaryFile, 1);
		EXPECT_TRUE(document.Store(path.c_str(), true));
		EXPECT_TRUE(fault.Fired());
	}
	EXPECT_EQ(ReadFile(path), kStored);
	EXPECT_EQ(StatOf(path).st_ino, inode);
	EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
	EXPECT_EQ(folder.Listing(), "settings");
}

} // namespace
