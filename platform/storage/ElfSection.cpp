/*
 * Finds a section by name by reading the ELF header, then the section table, then the table of
 * names, and comparing the names entry by entry. Each stage gives the place of the next, so that
 * place is checked against the file size, taken once at the start, before it is read. A layout
 * chosen from the class byte lets the same steps serve 32- and 64-bit files. The caller's results
 * are written only on success.
 */
#include <ElfSection.h>

#include <DataIO.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Tables read whole into memory; a real program's section headers and their names stay far
// below this, and refusing more keeps a hostile file from making us allocate without bound.
constexpr uint64 kMaxTableSize = 16 * 1024 * 1024;

constexpr uint8 kClass32 = 1;
constexpr uint8 kClass64 = 2;
constexpr uint8 kLittleEndian = 1;
constexpr uint32 kNoBits = 8;
constexpr uint32 kExtendedIndex = 0xffff;

// Builds a little-endian number from its last byte down, whatever the host's byte order: the bytes
// 34 12 give 0x12, then 0x1234. `width` is at most 8.
uint64 Get(const uint8* bytes, size_t width)
{
	uint64 value = 0;
	for (size_t i = width; i-- > 0;)
		value = value << 8 | bytes[i];
	return value;
}

// Where the fields of the headers stand; the two classes differ only in these.
struct Layout {
	size_t headerSize;
	size_t shoff, shoffWidth;
	size_t shentsize, shnum, shstrndx;
	size_t sectionSize;
	size_t nameField, typeField;
	size_t offsetField, sizeField, linkField, wordWidth;
};

constexpr Layout kLayout32 = {52, 32, 4, 46, 48, 50, 40, 0, 4, 16, 20, 24, 4};
constexpr Layout kLayout64 = {64, 40, 8, 58, 60, 62, 64, 0, 4, 24, 32, 40, 8};

struct Section {
	uint32 name;
	uint32 type;
	uint64 offset;
	uint64 size;
	uint32 link;
};

// Subtracts rather than adds, since offset + size could wrap around and pass. With a limit of 100,
// offset 90 and size 20 fail because 20 > 10; an empty range at offset 100 passes.
bool Inside(uint64 offset, uint64 size, uint64 limit)
{
	return offset <= limit && size <= limit - offset;
}

// ReadAt may deliver less than asked, so this goes on until `size` bytes are there. A file that
// ends early counts as damaged, not as a failed read.
status_t ReadFully(BPositionIO* file, uint64 offset, void* buffer, size_t size)
{
	size_t done = 0;
	while (done < size) {
		ssize_t n = file->ReadAt(off_t(offset + done), static_cast<char*>(buffer) + done, size - done);
		if (n < 0)
			return B_IO_ERROR;
		if (n == 0)
			return B_BAD_DATA;
		done += size_t(n);
	}
	return B_OK;
}

Section Decode(const Layout& layout, const uint8* entry)
{
	Section section;
	section.name = uint32(Get(entry + layout.nameField, 4));
	section.type = uint32(Get(entry + layout.typeField, 4));
	section.offset = Get(entry + layout.offsetField, layout.wordWidth);
	section.size = Get(entry + layout.sizeField, layout.wordWidth);
	section.link = uint32(Get(entry + layout.linkField, 4));
	return section;
}

} // namespace

status_t find_elf_section(BPositionIO* file, const char* name, off_t* offset, size_t* size)
{
	if (file == nullptr || name == nullptr || offset == nullptr || size == nullptr)
		return B_BAD_VALUE;
	off_t end = file->Seek(0, SEEK_END);
	if (end < 0)
		return B_IO_ERROR;
	const uint64 fileSize = uint64(end);

	uint8 header[64] = {};
	if (fileSize < 16)
		return B_BAD_TYPE;
	// The first 16 bytes are read alone because byte 4, the class, decides whether the whole
	// header takes 52 or 64 bytes.
	if (status_t status = ReadFully(file, 0, header, 16); status != B_OK)
		return status;
	if (std::memcmp(header,
	                "\x7f"
	                "ELF",
	                4) != 0 ||
	    header[5] != kLittleEndian || (header[4] != kClass32 && header[4] != kClass64))
		return B_BAD_TYPE;
	const Layout& layout = header[4] == kClass64 ? kLayout64 : kLayout32;
	if (fileSize < layout.headerSize)
		return B_BAD_DATA;
	if (status_t status = ReadFully(file, 0, header, layout.headerSize); status != B_OK)
		return status;

	const uint64 tableOffset = Get(header + layout.shoff, layout.shoffWidth);
	const uint64 entrySize = Get(header + layout.shentsize, 2);
	uint64 count = Get(header + layout.shnum, 2);
	uint64 namesIndex = Get(header + layout.shstrndx, 2);
	if (tableOffset == 0)
		return B_NAME_NOT_FOUND;
	// Entries may be longer than the layout needs, as entrySize is also the step between them.
	// Shorter ones would make Decode read past their end.
	if (entrySize < layout.sectionSize || !Inside(tableOffset, entrySize, fileSize))
		return B_BAD_DATA;

	// With very many sections the real count and the names' index live in the first entry.
	std::vector<uint8> first(entrySize);
	if (status_t status = ReadFully(file, tableOffset, first.data(), first.size()); status != B_OK)
		return status;
	const Section zero = Decode(layout, first.data());
	if (count == 0)
		count = zero.size;
	if (namesIndex == kExtendedIndex)
		namesIndex = zero.link;
	// Dividing the limit keeps count * entrySize from overflowing: with 64-byte entries at most
	// 262144 are accepted. The product is used only after that test.
	if (count == 0 || count > kMaxTableSize / entrySize || !Inside(tableOffset, count * entrySize, fileSize))
		return B_BAD_DATA;
	// Entry 0 is reserved, so it cannot hold the names.
	if (namesIndex == 0 || namesIndex >= count)
		return B_BAD_DATA;

	std::vector<uint8> table(count * entrySize);
	if (status_t status = ReadFully(file, tableOffset, table.data(), table.size()); status != B_OK)
		return status;
	const Section names = Decode(layout, table.data() + namesIndex * entrySize);
	if (names.type == kNoBits || names.size > kMaxTableSize || !Inside(names.offset, names.size, fileSize))
		return B_BAD_DATA;
	std::vector<char> text(names.size);
	if (status_t status = ReadFully(file, names.offset, text.data(), text.size()); status != B_OK)
		return status;

	const size_t wanted = std::strlen(name);
	for (uint64 i = 1; i < count; i++) {
		const Section section = Decode(layout, table.data() + i * entrySize);
		// The comparison includes the closing NUL, so "abc" does not match "abcd". The length test
		// keeps it inside the table: in 10 bytes, a name at 6 has 4 left, enough for three letters
		// and the NUL.
		if (section.name >= text.size() || text.size() - section.name < wanted + 1)
			continue;
		if (std::memcmp(text.data() + section.name, name, wanted + 1) != 0)
			continue;
		// Such a section takes no space in the file, so its offset and size describe no bytes to
		// return.
		if (section.type == kNoBits)
			return B_NAME_NOT_FOUND;
		if (!Inside(section.offset, section.size, fileSize))
			return B_BAD_DATA;
		// Matters where size_t has 32 bits: a 64-bit file can give a size that the cast below
		// would cut short.
		if (section.size > SIZE_MAX)
			return B_BAD_DATA;
		*offset = off_t(section.offset);
		*size = size_t(section.size);
		return B_OK;
	}
	return B_NAME_NOT_FOUND;
}
