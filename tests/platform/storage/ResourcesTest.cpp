// The resource blob, the ELF section reader and BResources, on blobs and images made here and
// on this test program's own file, which carries the resources of PlatformTest.rdef.
#include "ElfFixture.h"

#include <AppResources.h>
#include <DataIO.h>
#include <ElfSection.h>
#include <ResourceBlob.h>
#include <Resources.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Takes the string by its length, so NULs inside it are kept and no terminator is added.
std::vector<uint8> Bytes(const std::string& text)
{
	return std::vector<uint8>(text.begin(), text.end());
}

resource_entry Entry(type_code type, int32 id, const std::string& name, const std::string& data)
{
	return resource_entry{type, id, name, Bytes(data)};
}

// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
// returns one. After a failure the caller still gets whatever is in the blob.
std::vector<uint8> Blob(const std::vector<resource_entry>& entries)
{
	std::vector<uint8> blob;
	EXPECT_EQ(flatten_resource_blob(entries, &blob), B_OK);
	return blob;
}

void ExpectSame(const std::vector<resource_entry>& got, const std::vector<resource_entry>& want)
{
	// A wrong count ends the comparison here, since the loop would otherwise index past the end of
	// the shorter list.
	ASSERT_EQ(got.size(), want.size());
	for (size_t i = 0; i < want.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(got[i].type, want[i].type);
		EXPECT_EQ(got[i].id, want[i].id);
		EXPECT_EQ(got[i].name, want[i].name);
		EXPECT_EQ(got[i].data, want[i].data);
	}
}

// The offset it reports counts from the start of the image, so callers can use it as an index into
// the same bytes.
status_t FindIn(const std::vector<uint8>& image, off_t* offset, size_t* size)
{
	BMemoryIO io(image.data(), image.size());
	return find_elf_section(&io, B_RESOURCE_SECTION_NAME, offset, size);
}

TEST(ResourceBlobTest, WritesTheDocumentedLayout)
{
	std::vector<uint8> blob = Blob({Entry('ABCD', -2, "nm", "xyz")});
	// Numbers are stored little-endian in four bytes: 'ABCD' appears as D, C, B, A and the id -2
	// as fe ff ff ff. The header takes 12 bytes, the entry's fixed part 16, and the name and data
	// 2 + 3 without terminators or padding, 33 in all.
	const std::vector<uint8> want = {
	        'N', 'P', 'R', 'S', 1,    0,    0,    0,    1,   0,   0,   0,         // magic, version, count
	        'D', 'C', 'B', 'A', 0xfe, 0xff, 0xff, 0xff,                           // type, id
	        2,   0,   0,   0,   3,    0,    0,    0,    'n', 'm', 'x', 'y', 'z'}; // lengths, name, data
	EXPECT_EQ(blob, want);
}

TEST(ResourceBlobTest, ReadsBackWhatWasWritten)
{
	// The length is given because the string starts with a NUL; without it the constructor would
	// stop there and yield an empty string.
	const std::string binary("\0\x01\xff\0", 4);
	// The cases sit on the edges of what can be written: no entries at all, a name of exactly
	// B_RESOURCE_NAME_LENGTH characters, both ends of the id range, and one id shared by two
	// types.
	const struct {
		const char* label;
		std::vector<resource_entry> entries;
	} cases[] = {
	        {"no entries", {}},
	        {"empty name and data", {Entry('RAWT', 0, "", "")}},
	        {"binary data with NULs", {Entry('RAWT', 7, "bin", binary)}},
	        {"extreme ids, longest name",
	         {Entry('LONG', INT32_MIN, std::string(B_RESOURCE_NAME_LENGTH, 'n'), "a"),
	          Entry('LONG', INT32_MAX, "max", "b")}},
	        {"same id, other types", {Entry('MICN', 101, "m", "x"), Entry('ICON', 101, "l", "y")}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.label);
		std::vector<uint8> blob = Blob(c.entries);
		// The stale entry shows that reading replaces the caller's list and does not append to it.
		std::vector<resource_entry> read = {Entry('OLD ', 1, "stale", "")};
		ASSERT_EQ(unflatten_resource_blob(blob.data(), blob.size(), &read), B_OK);
		ExpectSame(read, c.entries);
	}
}

TEST(ResourceBlobTest, RefusesWhatCannotBeWritten)
{
	std::vector<uint8> blob = {1, 2, 3};
	// One character more than the longest name that the round trip above accepts.
	EXPECT_EQ(flatten_resource_blob({Entry('A   ', 1, std::string(B_RESOURCE_NAME_LENGTH + 1, 'n'), "")},
	                                &blob),
	          B_BAD_VALUE);
	// Type and id together identify an entry, so this pair clashes although the names differ.
	EXPECT_EQ(flatten_resource_blob({Entry('A   ', 1, "a", ""), Entry('A   ', 1, "b", "")}, &blob),
	          B_BAD_VALUE);
	EXPECT_EQ(flatten_resource_blob({}, nullptr), B_BAD_VALUE);
}

TEST(ResourceBlobTest, RefusesDamagedBlobs)
{
	const std::vector<uint8> good = Blob({Entry('MIMS', 1, "sig", "a/b"), Entry('APPF', 1, "flags", "1234")});
	// Returns a copy of the good blob with some bytes overwritten in place. The length stays the
	// same, so the patch has to fit within the blob. Useful offsets are 4 for the version, 8 for
	// the count and 12 for the first entry, whose name length is at +8 and data length at +12.
	auto with = [&](size_t at, std::vector<uint8> bytes) {
		std::vector<uint8> blob = good;
		for (size_t i = 0; i < bytes.size(); i++)
			blob[at + i] = bytes[i];
		return blob;
	};
	std::vector<uint8> trailing = good;
	trailing.push_back(0);
	// Writing refuses a repeated type and id, so the blob is made with the ids 1 and 2 and patched
	// afterwards.
	std::vector<uint8> duplicate = Blob({Entry('MIMS', 1, "a", "x"), Entry('MIMS', 2, "b", "y")});
	// The header's 12 bytes, the first entry's 16 and its one-byte name and data put the second
	// entry at 30. Its id follows the four-byte type, at 34, and the low byte comes first.
	duplicate[12 + 16 + 1 + 1 + 4] = 1; // the second id becomes 1 as well
	const struct {
		const char* label;
		std::vector<uint8> blob;
		status_t want;
	} cases[] = {
	        {"wrong magic", with(0, {'X'}), B_BAD_TYPE},
	        {"another version", with(4, {2}), B_BAD_TYPE},
	        {"count beyond the blob", with(8, {0xff, 0xff, 0xff, 0x7f}), B_BAD_DATA},
	        {"one entry more than there is", with(8, {3}), B_BAD_DATA},
	        {"name length beyond the blob", with(12 + 8, {0xff, 0xff, 0, 0}), B_BAD_DATA},
	        {"name longer than allowed", with(12 + 8, {0, 1, 0, 0}), B_BAD_DATA},
	        {"data length beyond the blob", with(12 + 12, {0xff, 0xff, 0xff, 0xff}), B_BAD_DATA},
	        {"a byte left over", trailing, B_BAD_DATA},
	        {"a type and id twice", duplicate, B_BAD_DATA},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.label);
		// Damage must also clear the list: neither the stale entry nor entries read before the
		// fault was met may remain.
		std::vector<resource_entry> read = {Entry('OLD ', 1, "stale", "")};
		EXPECT_EQ(unflatten_resource_blob(c.blob.data(), c.blob.size(), &read), c.want);
		EXPECT_TRUE(read.empty());
	}
	// The count still announces two entries, so each shorter prefix lacks something and must fail.
	// Where the cut falls may decide which of the two errors comes back, so both are accepted.
	for (size_t size = 0; size < good.size(); size++) {
		SCOPED_TRACE(size);
		std::vector<resource_entry> read;
		status_t status = unflatten_resource_blob(good.data(), size, &read);
		EXPECT_TRUE(status == B_BAD_DATA || status == B_BAD_TYPE) << status;
	}
}

TEST(ElfSectionTest, FindsTheSectionInBothClasses)
{
	const std::vector<uint8> payload = Bytes("payload");
	for (bool is64 : {false, true}) {
		SCOPED_TRACE(is64 ? "64-bit" : "32-bit");
		ElfFixture elf = MakeElf(is64, B_RESOURCE_SECTION_NAME, payload);
		off_t offset = -1;
		size_t size = 0;
		ASSERT_EQ(FindIn(elf.bytes, &offset, &size), B_OK);
		ASSERT_EQ(size, payload.size());
		EXPECT_EQ(std::vector<uint8>(elf.bytes.begin() + offset, elf.bytes.begin() + offset + off_t(size)),
		          payload);

		// A sound image whose payload section has another name is reported as lacking the section,
		// not as damaged.
		ElfFixture other = MakeElf(is64, ".newsperch.rsrcx", payload);
		EXPECT_EQ(FindIn(other.bytes, &offset, &size), B_NAME_NOT_FOUND);
	}
}

TEST(ElfSectionTest, RefusesDamagedFilesCleanly)
{
	// The damages below are written with 64-bit field widths, so the fixture has to be the 64-bit
	// one.
	const ElfFixture good = MakeElf(true, B_RESOURCE_SECTION_NAME, Bytes("payload"));
	using Damage = void (*)(ElfFixture&);
	// Each damage changes one field of a sound image. Bytes 4 and 5 of an ELF file hold its class
	// and byte order. The huge values aim at sums that wrap: an offset of 100 plus a size of
	// UINT64_MAX gives 99, which would pass a simple comparison with the file size. A table offset
	// of 0 means that there is no table, so that case counts as a missing section and not as
	// damage.
	const struct {
		const char* label;
		Damage damage;
		status_t want;
	} cases[] = {
	        {"not ELF", [](ElfFixture& e) { e.bytes[1] = 'X'; }, B_BAD_TYPE},
	        {"big-endian", [](ElfFixture& e) { e.bytes[5] = 2; }, B_BAD_TYPE},
	        {"unknown class", [](ElfFixture& e) { e.bytes[4] = 3; }, B_BAD_TYPE},
	        {"section beyond the file",
	         [](ElfFixture& e) { e.Put(e.payloadOffsetField, e.bytes.size() + 1, 8); }, B_BAD_DATA},
	        {"section running past the end",
	         [](ElfFixture& e) { e.Put(e.payloadSizeField, e.bytes.size(), 8); }, B_BAD_DATA},
	        {"section size wrapping around", [](ElfFixture& e) { e.Put(e.payloadSizeField, UINT64_MAX, 8); },
	         B_BAD_DATA},
	        {"table beyond the file", [](ElfFixture& e) { e.Put(e.tableOffsetField, e.bytes.size(), 8); },
	         B_BAD_DATA},
	        {"table offset wrapping around",
	         [](ElfFixture& e) { e.Put(e.tableOffsetField, UINT64_MAX - 8, 8); }, B_BAD_DATA},
	        {"more sections than the file holds", [](ElfFixture& e) { e.Put(e.countField, 0xfffe, 2); },
	         B_BAD_DATA},
	        {"entries too small", [](ElfFixture& e) { e.Put(e.entrySizeField, 8, 2); }, B_BAD_DATA},
	        {"names' index out of range", [](ElfFixture& e) { e.Put(e.namesIndexField, 3, 2); }, B_BAD_DATA},
	        {"names beyond the file", [](ElfFixture& e) { e.Put(e.namesOffsetField, UINT64_MAX, 8); },
	         B_BAD_DATA},
	        {"name offset beyond the names", [](ElfFixture& e) { e.Put(e.payloadNameField, 0x7fffffff, 4); },
	         B_NAME_NOT_FOUND},
	        {"no section table", [](ElfFixture& e) { e.Put(e.tableOffsetField, 0, 8); }, B_NAME_NOT_FOUND},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.label);
		// Each case starts from a fresh copy, so that damages do not add up.
		ElfFixture elf = good;
		c.damage(elf);
		off_t offset = 0;
		size_t size = 0;
		EXPECT_EQ(FindIn(elf.bytes, &offset, &size), c.want);
	}
	// The table stands at the end, so every shorter prefix loses it.
	for (size_t size = 0; size < good.bytes.size(); size++) {
		SCOPED_TRACE(size);
		std::vector<uint8> cut(good.bytes.begin(), good.bytes.begin() + off_t(size));
		off_t offset = 0;
		size_t found = 0;
		status_t status = FindIn(cut, &offset, &found);
		// B_NAME_NOT_FOUND would be wrong here, because it would pass off a truncated file as one
		// that simply has no such section.
		EXPECT_TRUE(status == B_BAD_TYPE || status == B_BAD_DATA) << status;
	}
}

TEST(ResourcesTest, ReadsTheBlobOfAnImage)
{
	const std::vector<resource_entry> entries = {Entry('MIMS', 1, "BEOS:APP_SIG", std::string("a/b\0", 4)),
	                                             Entry('RAWT', 5, "empty", "")};
	ElfFixture elf = MakeElf(true, B_RESOURCE_SECTION_NAME, Blob(entries));
	BMemoryIO io(elf.bytes.data(), elf.bytes.size());
	BResources resources;
	ASSERT_EQ(resources.SetTo(&io), B_OK);
	ASSERT_EQ(resources.CountResources(), 2);

	// Starts at a value that fits neither resource, so a length that was not written would show.
	size_t length = 99;
	const void* data = resources.LoadResource('MIMS', "BEOS:APP_SIG", &length);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(std::string(static_cast<const char*>(data), length), std::string("a/b\0", 4));
	// Looking up by id gives the same pointer as looking up by name, so both reach one stored copy
	// of the data.
	EXPECT_EQ(resources.LoadResource('MIMS', 1, nullptr), data);
	// An empty resource still has a non-null address, since null is the answer for a resource that
	// is not there.
	EXPECT_NE(resources.LoadResource('RAWT', 5, &length), nullptr);
	EXPECT_EQ(length, 0u);
	// A failed lookup sets the length to 0 as well, so the caller is not left with that of an
	// earlier one.
	EXPECT_EQ(resources.LoadResource('MIMS', 2, &length), nullptr);
	EXPECT_EQ(length, 0u);
	// The name exists, but under 'MIMS'; a lookup has to match the type too.
	EXPECT_EQ(resources.LoadResource('RAWT', "BEOS:APP_SIG", nullptr), nullptr);
	EXPECT_FALSE(resources.HasResource('MIMS', "other"));

	type_code type = 0;
	int32 id = 0;
	const char* name = nullptr;
	// Indexes start at 0 and follow the order of the blob, so 1 is the second entry, and 2, the
	// count itself, is already out of range.
	EXPECT_TRUE(resources.GetResourceInfo(1, &type, &id, &name, &length));
	EXPECT_EQ(type, type_code('RAWT'));
	EXPECT_EQ(id, 5);
	EXPECT_STREQ(name, "empty");
	EXPECT_FALSE(resources.GetResourceInfo(2, &type, &id, &name, &length));
	EXPECT_FALSE(resources.GetResourceInfo(-1, &type, &id, &name, &length));
}

TEST(ResourcesTest, TellsAFileWithoutResourcesFromADamagedOne)
{
	// An ELF file without the section is a valid file with zero resources, hence B_OK. The other
	// cases are errors, and they too must leave the count at 0.
	const struct {
		const char* label;
		std::vector<uint8> image;
		status_t want;
	} cases[] = {
	        {"ELF without the section", MakeElf(true, ".text", Bytes("code")).bytes, B_OK},
	        {"not ELF", Bytes("#!/bin/sh\necho hello\n"), B_BAD_TYPE},
	        {"empty", {}, B_BAD_TYPE},
	        {"section that is no blob", MakeElf(false, B_RESOURCE_SECTION_NAME, Bytes("garbage!!!!!!")).bytes,
	         B_BAD_TYPE},
	        {"blob cut short", MakeElf(true, B_RESOURCE_SECTION_NAME, Bytes("NPRS\1\0\0\0\1\0\0\0")).bytes,
	         B_BAD_DATA},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.label);
		BMemoryIO io(c.image.data(), c.image.size());
		BResources resources;
		EXPECT_EQ(resources.SetTo(&io), c.want);
		// The result of SetTo stays available through InitCheck.
		EXPECT_EQ(resources.InitCheck(), c.want);
		EXPECT_EQ(resources.CountResources(), 0);
	}
	BResources resources;
	EXPECT_EQ(resources.SetTo("/nonexistent/file"), B_ENTRY_NOT_FOUND);
	// The cast picks the overload that takes a path, as a bare nullptr would fit several pointer
	// types.
	EXPECT_EQ(resources.SetTo(static_cast<const char*>(nullptr)), B_BAD_VALUE);
	entry_ref empty;
	EXPECT_EQ(resources.SetTo(&empty), B_BAD_VALUE);
}

TEST(ResourcesTest, ReadsThisProgramsOwnFile)
{
	BResources resources;
	// Linux resolves this path to the running executable, so the test depends on the build having
	// put the resources into the test program.
	ASSERT_EQ(resources.SetTo("/proc/self/exe"), B_OK);
	size_t length = 0;
	const char* signature = static_cast<const char*>(
	        resources.LoadResource(B_MIME_STRING_TYPE, B_APP_SIGNATURE_RESOURCE, &length));
	ASSERT_NE(signature, nullptr);
	// The signature is 39 characters long and is stored with its terminating NUL, so the length is
	// 40.
	EXPECT_EQ(std::string(signature, length), std::string("application/x-vnd.Tarnwick.PlatformTest\0", 40));
	const void* flags = resources.LoadResource(B_APP_FLAGS_TYPE, 1, &length);
	ASSERT_NE(flags, nullptr);
	// The flags are a 32-bit 1 in little-endian order.
	EXPECT_EQ(std::vector<uint8>(static_cast<const uint8*>(flags), static_cast<const uint8*>(flags) + length),
	          (std::vector<uint8>{1, 0, 0, 0}));
	EXPECT_TRUE(resources.HasResource(B_MINI_ICON_TYPE, B_MINI_ICON_RESOURCE));
	EXPECT_TRUE(resources.HasResource(B_LARGE_ICON_TYPE, 101));
}

} // namespace
