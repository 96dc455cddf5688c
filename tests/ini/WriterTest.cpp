// The writer: its text byte for byte, reloading what it wrote, and how it replaces a file.
#include "IniTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses EXPECT_TRUE because the fatal ASSERT macros return without a value and so cannot stand in a
// function that returns a string.
std::string StoreText(IniFile& document)
{
	TemporaryFolder folder;
	const std::string path = folder.File("out.ini");
	EXPECT_TRUE(document.Store(path.c_str(), true));
	return ReadFile(path);
}

TEST(WriterTest, TextByteForByte)
{
	IniFile empty;
	EXPECT_EQ(StoreText(empty), "");

	IniFile document;
	document.WriteString("A", "k", "v");
	document.AddSection("B");
	// A blank line closes each section, the last and the empty one included.
	EXPECT_EQ(StoreText(document), "[A]\nk=v\n\n[B]\n\n");

	// No quoting or escaping, no blanks around "="; a section's own value and nodes below a key
	// are not part of the text; repeated names are written as they stand.
	IniFile raw;
	IniNode* section = raw.AddSection("S");
	section->SetStr("hidden");
	IniNode* key = raw.AddKey(section, " k\t");
	key->SetStr("\"a; b\" \xff");
	key->children->Add(new IniNode("below", "x"));
	raw.AddKey(section, "empty");
	raw.AddSection("S");
	EXPECT_EQ(StoreText(raw), "[S]\n k\t=\"a; b\" \xff\nempty=\n\n[S]\n\n");
}

TEST(WriterTest, ReloadingWhatWasStored)
{
	// Each case builds a document, stores it and loads the file into a fresh one; the expected
	// text describes that second document. The cases after the first record what the format cannot
	// carry, since the writer escapes nothing and the reader gives some characters a meaning.
	struct Case {
		const char* name;
		std::function<void(IniFile&)> build;
		const char* reloaded;
	} cases[] = {
	        {"conforming names and values come back unchanged",
	         [](IniFile& d) {
		         d.WriteString("Net", "Port", "80");
		         d.WriteString("Net", "Host", "a b=[c]");
		         d.WriteData("Blob", "bytes", "\x00\xff\x10", 3);
	         },
	         "[Net];Port=80;Host=a b=[c];[Blob];bytes=aWaaaaaaap8q"},
	        {"outer blanks go, a value is cut at its ';', an empty value is dropped",
	         [](IniFile& d) {
		         d.WriteString(" S ", " k ", " v ");
		         d.WriteString(" S ", "c", "a ;b");
		         // The written value "a ;b" loses everything from the ';' on and then its outer
		         // blank, leaving "a". The line "x;y=1" below leaves no key behind.
		         d.WriteString(" S ", "e", "");
		         d.WriteString(" S ", "x;y", "1");
	         },
	         "[S];k=v;c=a"},
	        {"a name with '=' splits; a name with '[' opens a section",
	         [](IniFile& d) {
		         d.WriteString("S", "a=b", "c");
		         // This is written as the line "[T]=x", which the reader takes for a section
		         // header. The key stored after it in S therefore comes back in T.
		         d.WriteString("S", "[T]", "x");
		         d.WriteString("S", "after", "1");
	         },
	         "[S];a=b=c;[T];after=1"},
	        {"a section name is cut at ']'; an empty name joins the previous section",
	         [](IniFile& d) {
		         // The header line becomes "[A]B]" and ends at its first ']'. The empty name below
		         // is written as "[]", which opens no section, so j lands in A.
		         d.WriteString("A]B", "k", "1");
		         d.WriteString("", "j", "2");
	         },
	         "[A];k=1;j=2"},
	        {"repeated sections and keys merge at the first",
	         [](IniFile& d) {
		         // AddSection and AddKey append without looking for an existing name, so the file
		         // really holds S twice and k twice. On loading, the later k gives its value 2 to
		         // the first, and m joins the first S, ahead of T.
		         IniNode* first = d.AddSection("S");
		         d.AddKey(first, "k")->SetStr("1");
		         d.AddKey(first, "k")->SetStr("2");
		         d.WriteString("T", "j", "3");
		         d.AddKey(d.AddSection("S"), "m")->SetStr("4");
	         },
	         "[S];k=2;m=4;[T];j=3"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		TemporaryFolder folder;
		const std::string path = folder.File("round.ini");
		IniFile document;
		c.build(document);
		ASSERT_TRUE(document.Store(path.c_str(), true));
		IniFile reloaded;
		ASSERT_TRUE(reloaded.Load(path.c_str(), true));
		EXPECT_EQ(Describe(reloaded), c.reloaded);
	}
}

// The mask drops the file type from st_mode and keeps the permission bits with the set-id and
// sticky bits.
mode_t ModeOf(const std::string& path)
{
	struct stat info {};
	EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
	return info.st_mode & 07777;
}

// The inode number tells a file that was replaced from one that was rewritten in place, which its
// name and text cannot show.
ino_t InodeOf(const std::string& path)
{
	struct stat info {};
	EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
	return info.st_ino;
}

TEST(StoreTest, ReplacesTheFileWholeAndKeepsItsPermissions)
{
	TemporaryFolder folder;
	const std::string path = folder.File("settings");
	IniFile document;
	document.WriteString("S", "k", "v");

	// The umask can only be read by setting it, so it is set to 0 and put back at once, before a
	// file is made under it.
	const mode_t mask = umask(0);
	umask(mask);
	ASSERT_TRUE(document.Store(path.c_str(), false));
	// A file that did not exist follows the umask: with 022 this is 0644.
	EXPECT_EQ(ModeOf(path), 0666 & ~mask);

	for (mode_t mode : {0600, 0640, 0604}) {
		SCOPED_TRACE(mode);
		ASSERT_EQ(chmod(path.c_str(), mode), 0);
		const ino_t before = InodeOf(path);
		// A changed value gives each round its own text, so a store that did nothing would be
		// noticed. The number is written in decimal: 0600 appears as 384.
		document.WriteInt("S", "mode", static_cast<int32_t>(mode));
		ASSERT_TRUE(document.Store(path.c_str(), false));
		EXPECT_EQ(ModeOf(path), mode);
		// A new file took the old one's name: a reader never saw the old one cut short.
		EXPECT_NE(InodeOf(path), before);
		EXPECT_EQ(ReadFile(path), "[S]\nk=v\nmode=" + std::to_string(mode) + "\n\n");
	}
	EXPECT_EQ(folder.Listing(), "settings");
}

TEST(StoreTest, FollowsSymbolicLinks)
{
	TemporaryFolder folder;
	ASSERT_EQ(mkdir(folder.File("real").c_str(), 0755), 0);
	WriteFile(folder.File("real/settings"), "old");
	ASSERT_EQ(chmod(folder.File("real/settings").c_str(), 0600), 0);
	// A relative link, reached through a second link.
	ASSERT_EQ(symlink("real/settings", folder.File("link").c_str()), 0);
	ASSERT_EQ(symlink(folder.File("link").c_str(), folder.File("outer").c_str()), 0);
	// A relative target counts from the folder that holds the link, so this one names
	// real/nowhere, wherever the test itself runs.
	ASSERT_EQ(symlink("nowhere", folder.File("real/dangling").c_str()), 0);

	IniFile document;
	document.WriteString("S", "k", "v");
	ASSERT_TRUE(document.Store(folder.File("outer").c_str(), true));
	EXPECT_EQ(ReadFile(folder.File("real/settings")), "[S]\nk=v\n\n");
	EXPECT_EQ(ModeOf(folder.File("real/settings")), 0600u);
	struct stat info {};
	// lstat looks at the link itself, where stat would follow it. The store must replace the file
	// at the end of the chain and leave the links standing.
	ASSERT_EQ(lstat(folder.File("link").c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));

	// A dangling link makes the file it names.
	ASSERT_TRUE(document.Store(folder.File("real/dangling").c_str(), true));
	EXPECT_EQ(ReadFile(folder.File("real/nowhere")), "[S]\nk=v\n\n");
	EXPECT_EQ(folder.Listing(), "link outer real");
}

TEST(StoreTest, FailuresLeaveEverythingAsItWas)
{
	TemporaryFolder folder;
	IniFile document;
	document.WriteString("S", "k", "v");
	ASSERT_EQ(mkdir(folder.File("folder").c_str(), 0755), 0);
	WriteFile(folder.File("folder/inside"), "kept");
	ASSERT_EQ(symlink("loop-b", folder.File("loop-a").c_str()), 0);
	ASSERT_EQ(symlink("loop-a", folder.File("loop-b").c_str()), 0);

	// Three targets that cannot be written: a folder, a file in a folder that does not exist, and
	// a link that leads back to itself. Each is tried with both ways of reporting, false and the
	// exception.
	for (const std::string& path :
	     {folder.File("folder"), folder.File("missing/settings"), folder.File("loop-a")}) {
		SCOPED_TRACE(path);
		EXPECT_FALSE(document.Store(path.c_str(), false));
		EXPECT_THROW(document.Store(path.c_str(), true), IniFile::EFileError);
	}
	EXPECT_EQ(ReadFile(folder.File("folder/inside")), "kept");
	EXPECT_EQ(folder.Listing(), "folder loop-a loop-b");
	char link[16] = {};
	// readlink adds no terminating zero, so one byte of the zeroed array is held back for it. The
	// six characters are "loop-b".
	EXPECT_EQ(readlink(folder.File("loop-a").c_str(), link, sizeof link - 1), 6);
	EXPECT_STREQ(link, "loop-b");
	EXPECT_EQ(Describe(document), "[S];k=v");
}

TEST(StoreTest, AFileThatCannotBeOpenedForWritingIsNotReplaced)
{
	// Permission bits do not stop the superuser, so the store would succeed there.
	if (geteuid() == 0)
		GTEST_SKIP() << "the superuser may write any file";
	TemporaryFolder folder;
	const std::string path = folder.File("settings");
	WriteFile(path, "kept");
	// Renaming over a file needs write permission on its folder, not on the file. The store must
	// therefore heed the file's own mode, or a read-only file would be replaced.
	ASSERT_EQ(chmod(path.c_str(), 0444), 0);
	IniFile document;
	document.WriteString("S", "k", "v");
	EXPECT_FALSE(document.Store(path.c_str(), false));
	EXPECT_THROW(document.Store(path.c_str(), true), IniFile::EFileError);
	EXPECT_EQ(ReadFile(path), "kept");
	EXPECT_EQ(ModeOf(path), 0444u);
	EXPECT_EQ(folder.Listing(), "settings");
}

// The disk fills up while the new text is written: a file size limit makes a real write fail.
TEST(StoreTest, AWriteThatFailsKeepsTheOldFile)
{
	TemporaryFolder folder;
	const std::string path = folder.File("settings");
	const std::string old = "[S]\nk=old\n\n";
	WriteFile(path, old);
	IniFile document;
	// 4096 characters go well past the limit of 100 bytes set below, while the old file was
	// written before that limit applies.
	document.WriteString("S", "k", std::string(4096, 'v').c_str());
	bool stored = true;
	{
		const struct SizeLimit {
			struct rlimit saved {};
			// Going over the limit raises SIGXFSZ, which by default ends the process; ignored, it
			// lets the write fail with an error instead. Member initializers run before the
			// constructor body, so the signal is already ignored when the limit drops.
			void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
			SizeLimit()
			{
				getrlimit(RLIMIT_FSIZE, &saved);
				struct rlimit small = saved;
				// Only the soft limit is lowered. A lowered hard limit could not be raised again
				// by an ordinary user, and the destructor has to restore the saved one.
				small.rlim_cur = 100;
				setrlimit(RLIMIT_FSIZE, &small);
			}
			~SizeLimit()
			{
				setrlimit(RLIMIT_FSIZE, &saved);
				std::signal(SIGXFSZ, handler);
			}
		} limit;
		stored = document.Store(path.c_str(), false);
	}
	// The checks wait until the limit is lifted, because it holds for the whole process and would
	// also hit whatever the test run writes to files.
	EXPECT_FALSE(stored);
	EXPECT_EQ(ReadFile(path), old);
	EXPECT_EQ(folder.Listing(), "settings");
}

TEST(StoreTest, ReportsAFullDevice)
{
	if (access("/dev/full", W_OK) != 0)
		GTEST_SKIP() << "no /dev/full";
	IniFile document;
	document.WriteString("S", "k", "v");
	EXPECT_FALSE(document.Store("/dev/full", false));
	EXPECT_THROW(document.Store("/dev/full", true), IniFile::EFileError);
	// Writes to /dev/full fail for lack of space. The path must still be a character device
	// afterwards: putting a regular file in its place would have hidden the failure.
	struct stat info {};
	ASSERT_EQ(stat("/dev/full", &info), 0);
	EXPECT_TRUE(S_ISCHR(info.st_mode));
}

} // namespace
