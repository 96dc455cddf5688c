// The resource compiler, on the program's own definition and on small definitions written here.
#include "RunProcess.h"
#include "TestFolders.h"

#include <AppResources.h>
#include <Bitmap.h>
#include <Entry.h>
#include <GraphicsDefs.h>
#include <Node.h>
#include <NodeInfo.h>
#include <ResourceBlob.h>
#include <Resources.h>
#include <Roster.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Returns the first entry with this type and name, or null if there is none; the id is not
// compared. The pointer leads into `entries` and is good only while that vector is alive and
// unchanged.
const resource_entry* Find(const std::vector<resource_entry>& entries, type_code type, const char* name)
{
	for (const resource_entry& entry : entries) {
		if (entry.type == type && entry.name == name)
			return &entry;
	}
	return nullptr;
}

// Lays the value out lowest byte first, whatever the host's byte order: 0xdeadbeef becomes ef, be,
// ad, de.
std::vector<uint8> Word(uint32 value)
{
	return {uint8(value), uint8(value >> 8), uint8(value >> 16), uint8(value >> 24)};
}

// What the program's file must say of itself, whether read from the compiled definition or from
// the built program.
void ExpectProgramIdentity(const std::vector<resource_entry>& entries)
{
	// The seven are the resources looked up below, so an extra one fails too. A failed ASSERT
	// leaves only this helper, not the test that called it.
	ASSERT_EQ(entries.size(), 7u);
	// The placeholder keeps a missing resource apart from an empty one, which matters for the
	// supported types, expected to be present with no bytes.
	auto text = [](const resource_entry* entry) {
		return entry != nullptr ? std::string(entry->data.begin(), entry->data.end())
		                        : std::string("(missing)");
	};
	using namespace std::string_literals;
	// The `s` suffix makes a string that keeps the written `\0`. A plain literal would end there,
	// and the stored terminator would go unchecked.
	EXPECT_EQ(text(Find(entries, B_MIME_STRING_TYPE, B_APP_SIGNATURE_RESOURCE)),
	          "application/x-vnd.Tarnwick.Newsperch\0"s);
	EXPECT_EQ(text(Find(entries, B_MIME_STRING_TYPE, B_FILE_TYPE_RESOURCE)),
	          "application/x-vnd.Be-elfexecutable\0"s);
	EXPECT_EQ(text(Find(entries, B_MIME_LIST_TYPE, B_SUPPORTED_TYPES_RESOURCE)), "");
	const resource_entry* flags = Find(entries, B_APP_FLAGS_TYPE, B_APP_FLAGS_RESOURCE);
	ASSERT_NE(flags, nullptr);
	EXPECT_EQ(flags->data, Word(B_SINGLE_LAUNCH));

	const resource_entry* version = Find(entries, B_VERSION_INFO_TYPE, B_APP_VERSION_RESOURCE);
	ASSERT_NE(version, nullptr);
	// Five words, 20 bytes in all, followed by zeros up to the size of the structure: both
	// description texts are expected to be empty.
	std::vector<uint8> want;
	for (uint32 word : {1u, 1u, 0u, uint32(B_APPV_FINAL), 0u}) {
		std::vector<uint8> bytes = Word(word);
		want.insert(want.end(), bytes.begin(), bytes.end());
	}
	want.resize(sizeof(version_info), 0);
	EXPECT_EQ(version->data, want);

	const struct {
		type_code type;
		const char* name;
		size_t edge;
	} icons[] = {{B_MINI_ICON_TYPE, B_MINI_ICON_RESOURCE, 16},
	             {B_LARGE_ICON_TYPE, B_LARGE_ICON_RESOURCE, 32}};
	for (const auto& icon : icons) {
		SCOPED_TRACE(icon.name);
		const resource_entry* entry = Find(entries, icon.type, icon.name);
		ASSERT_NE(entry, nullptr);
		ASSERT_EQ(entry->data.size(), icon.edge * icon.edge);
		// A picture, not a blank: transparent around it and several colours in it.
		EXPECT_EQ(entry->data.front(), B_TRANSPARENT_MAGIC_CMAP8);
		// The transparent index counts as one of the five, so at least four other colours must
		// appear.
		std::set<uint8> colours(entry->data.begin(), entry->data.end());
		EXPECT_GE(colours.size(), 5u);
	}
}

// Gives each test its own temporary folder, with one definition and one blob at fixed names inside
// it. RunText writes the definition and hands over to Run, which starts the compiler and parses
// the blob it wrote. A second run in the same test reuses both names.
class ResourceCompilerTest : public testing::Test {
protected:
	// A fatal failure in SetUp keeps the test body from running, so no test goes on without a
	// folder.
	void SetUp() override { ASSERT_FALSE(fFolder.Path().empty()); }

	// Runs the compiler on `definition`, or on the text given, and reads back the blob.
	ProcessResult Run(const std::string& definition, std::vector<resource_entry>* entries)
	{
		ProcessResult run = RunProcess({RESCOMP, definition, Blob()});
		// Cleared before the exit code is looked at, so after a failed run the caller finds no
		// entries left from an earlier one.
		entries->clear();
		if (run.finished && run.exitCode == 0) {
			std::string blob = ReadFile(Blob());
			EXPECT_EQ(unflatten_resource_blob(blob.data(), blob.size(), entries), B_OK);
		}
		return run;
	}
	ProcessResult RunText(const std::string& text, std::vector<resource_entry>* entries)
	{
		WriteFile(Definition(), text);
		return Run(Definition(), entries);
	}
	std::string Definition() const { return fFolder.File("test.rdef"); }
	std::string Blob() const { return fFolder.File("test.rsrc"); }

private:
	TemporaryFolder fFolder{"resources-test"};
};

TEST_F(ResourceCompilerTest, TheProgramsDefinitionHoldsItsIdentity)
{
	std::vector<resource_entry> entries;
	ProcessResult run = Run(NEWSPERCH_RDEF, &entries);
	ASSERT_EQ(run.exitCode, 0) << run.output;
	ExpectProgramIdentity(entries);
}

#ifdef NEWSPERCH_PROGRAM
// The built program carries the same resources, and its mini icon is what BNodeInfo reads.
TEST_F(ResourceCompilerTest, TheBuiltProgramCarriesThem)
{
	BResources resources;
	ASSERT_EQ(resources.SetTo(NEWSPERCH_PROGRAM), B_OK);
	std::vector<resource_entry> carried;
	// Copies each resource into the form the blob parser yields, so that the same identity check
	// serves both the definition and the program.
	for (int32 i = 0; i < resources.CountResources(); i++) {
		resource_entry entry;
		const char* name = nullptr;
		size_t length = 0;
		ASSERT_TRUE(resources.GetResourceInfo(i, &entry.type, &entry.id, &name, &length));
		entry.name = name;
		const uint8* data = static_cast<const uint8*>(resources.LoadResource(entry.type, entry.id, nullptr));
		entry.data.assign(data, data + length);
		carried.push_back(std::move(entry));
	}
	ExpectProgramIdentity(carried);

	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(NEWSPERCH_PROGRAM, &ref), B_OK);
	BNode node(&ref);
	BNodeInfo info(&node);
	// BRect's edges are inclusive, so 0 to 15 spans 16 pixels.
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	ASSERT_EQ(info.GetIcon(&icon, B_MINI_ICON), B_OK);
	const resource_entry* mini = Find(carried, B_MINI_ICON_TYPE, B_MINI_ICON_RESOURCE);
	ASSERT_NE(mini, nullptr);
	const uint8* bits = static_cast<const uint8*>(icon.Bits());
	for (int32 row = 0; row < 16; row++) {
		SCOPED_TRACE(row);
		// The bitmap's rows may be padded to more than 16 bytes, while the resource's rows are
		// packed. Each side is stepped by its own row length, and only the 16 pixels are compared.
		EXPECT_EQ(std::vector<uint8>(bits + row * icon.BytesPerRow(), bits + row * icon.BytesPerRow() + 16),
		          std::vector<uint8>(mini->data.begin() + row * 16, mini->data.begin() + row * 16 + 16));
	}
}
#endif

TEST_F(ResourceCompilerTest, WritesEveryKindOfValue)
{
	std::vector<resource_entry> entries;
	// The two colour statements map characters to colour indices for the icon at the end. There
	// `.#.` becomes transparent, 7, transparent, and the blanks before a row are not part of it.
	ProcessResult run =
	        RunText("# a comment line\n"
	                "colour . transparent\n"
	                "colour # 7   # a colour may be the comment character\n"
	                "\n"
	                "resource 'CSTR' -3 \"text\" string \"a\\\"b\\\\c\\x41\\n\"  # trailing comment\n"
	                "resource 'LONG' 0x10 \"number\" uint32 0xdeadbeef\n"
	                "resource 'APPF' 1 \"flags\" flags multiple_launch background_app\n"
	                "resource 'APPV' 1 \"version\" version 2 3 4 beta 5 \"short\" \"long\"\n"
	                "resource 'MIML' 1 \"none\" strings\n"
	                "resource 'MIML' 2 \"two\" strings \"a/b\" \"c/d\"\n"
	                "resource 'RAWT' 1 \"icon\" icon 3 2\n"
	                "\t.#.\n"
	                "   ##.\n",
	                &entries);
	ASSERT_EQ(run.exitCode, 0) << run.output;
	ASSERT_EQ(entries.size(), 7u);
	// The numbers 2, 3 and 4, the variety beta as 2, and 5 fill the first 20 bytes as words.
	std::vector<uint8> version = {2, 0, 0, 0, 3, 0, 0, 0,   4,   0,   0,   0,  2,
	                              0, 0, 0, 5, 0, 0, 0, 's', 'h', 'o', 'r', 't'};
	// The short text has a field of 64 bytes, so the long text starts at offset 84.
	version.resize(20 + 64, 0);
	for (char c : std::string("long"))
		version.push_back(uint8(c));
	version.resize(sizeof(version_info), 0);
	const struct {
		type_code type;
		int32 id;
		const char* name;
		std::vector<uint8> data;
	} want[] = {
	        {'CSTR', -3, "text", {'a', '"', 'b', '\\', 'c', 'A', '\n', 0}},
	        {'LONG', 16, "number", {0xef, 0xbe, 0xad, 0xde}},
	        {'APPF', 1, "flags", Word(B_MULTIPLE_LAUNCH | B_BACKGROUND_APP)},
	        {'APPV', 1, "version", version},
	        {'MIML', 1, "none", {}},
	        {'MIML', 2, "two", {'a', '/', 'b', 0, 'c', '/', 'd', 0}},
	        {'RAWT',
	         1,
	         "icon",
	         {B_TRANSPARENT_MAGIC_CMAP8, 7, B_TRANSPARENT_MAGIC_CMAP8, 7, 7, B_TRANSPARENT_MAGIC_CMAP8}},
	};
	// `want` follows the order of the statements, so this also checks that the blob keeps it. The
	// count asserted above keeps the index within `want`.
	for (size_t i = 0; i < entries.size(); i++) {
		SCOPED_TRACE(want[i].name);
		EXPECT_EQ(entries[i].type, want[i].type);
		EXPECT_EQ(entries[i].id, want[i].id);
		EXPECT_EQ(entries[i].name, want[i].name);
		EXPECT_EQ(entries[i].data, want[i].data);
	}
}

TEST_F(ResourceCompilerTest, NamesTheLineOfAnErrorAndWritesNothing)
{
	const struct {
		const char* label;
		std::string text;
		int line;
	} cases[] = {
	        {"unknown statement", "colour . 1\nicon 16 16\n", 2},
	        {"type code too short", "resource 'ABC' 1 \"n\" uint32 1\n", 1},
	        {"id not a number", "resource 'ABCD' one \"n\" uint32 1\n", 1},
	        {"name not quoted", "resource 'ABCD' 1 n uint32 1\n", 1},
	        {"text not closed", "resource 'ABCD' 1 \"n\" string \"open\n", 1},
	        {"number too large", "resource 'ABCD' 1 \"n\" uint32 0x100000000\n", 1},
	        {"negative number", "resource 'ABCD' 1 \"n\" uint32 -1\n", 1},
	        {"value missing", "resource 'ABCD' 1 \"n\" uint32\n", 1},
	        {"unknown kind", "resource 'ABCD' 1 \"n\" float 1.5\n", 1},
	        {"unknown flag", "resource 'APPF' 1 \"n\" flags twice_launch\n", 1},
	        {"unknown variety", "resource 'APPV' 1 \"n\" version 1 0 0 omega 0 \"\" \"\"\n", 1},
	        {"short text too long",
	         "\n\nresource 'APPV' 1 \"n\" version 1 0 0 final 0 \"" + std::string(64, 'x') + "\" \"\"\n", 3},
	        {"words left over", "resource 'ABCD' 1 \"n\" uint32 1 2\n", 1},
	        {"type and id twice", "resource 'ABCD' 1 \"a\" uint32 1\nresource 'ABCD' 1 \"b\" uint32 2\n", 2},
	        {"colour index too large", "colour x 256\n", 1},
	        {"colour of two characters", "colour xy 1\n", 1},
	        {"icon row too short", "colour . 1\nresource 'ICON' 1 \"i\" icon 2 2\n..\n.\n", 4},
	        {"icon cut short", "colour . 1\nresource 'ICON' 1 \"i\" icon 2 2\n..\n", 3},
	        {"icon colour unknown", "colour . 1\nresource 'ICON' 1 \"i\" icon 2 1\n.x\n", 3},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.label);
		// Each case starts without a blob, so one found afterwards can only come from this run.
		std::filesystem::remove(Blob());
		std::vector<resource_entry> entries;
		ProcessResult run = RunText(c.text, &entries);
		ASSERT_TRUE(run.finished);
		EXPECT_EQ(run.exitCode, 1);
		// Searching backwards from position 0 can match only at the very start, so the message
		// must begin with the path and line.
		EXPECT_EQ(run.output.rfind(Definition() + ":" + std::to_string(c.line) + ": ", 0), 0u) << run.output;
		EXPECT_FALSE(std::filesystem::exists(Blob()));
	}
}

} // namespace
