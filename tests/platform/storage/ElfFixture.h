// Small ELF images made in memory, with a section of a chosen name and content, and the places
// of the header fields that the tests of the section reader damage.
#pragma once

#include <SupportDefs.h>

#include <cstring>
#include <string>
#include <vector>

struct ElfFixture {
	std::vector<uint8> bytes;
	bool is64;
	// Where the fields stand within `bytes`.
	size_t tableOffsetField, entrySizeField, countField, namesIndexField;
	// The fields of the section header that holds the payload, and of the names' section header.
	size_t payloadOffsetField, payloadSizeField, payloadNameField, namesOffsetField;

	void Put(size_t at, uint64 value, size_t width)
	{
		for (size_t i = 0; i < width; i++)
			bytes[at + i] = uint8(value >> (8 * i));
	}
	size_t Word() const { return is64 ? 8 : 4; }
};

// Lays out: the ELF header, the section names, the payload, then the section header table with
// a null section, the names' section and the payload's section called `name`.
inline ElfFixture MakeElf(bool is64, const std::string& name, const std::vector<uint8>& payload)
{
	ElfFixture elf{};
	elf.is64 = is64;
	const size_t headerSize = is64 ? 64 : 52;
	const size_t entrySize = is64 ? 64 : 40;
	const std::string names = std::string("\0.shstrtab\0", 11) + name + std::string(1, '\0');
	const size_t namesAt = headerSize;
	const size_t payloadAt = namesAt + names.size();
	size_t tableAt = payloadAt + payload.size();
	tableAt = (tableAt + 7) & ~size_t(7);
	elf.bytes.assign(tableAt + 3 * entrySize, 0);
	std::memcpy(elf.bytes.data(),
	            "\x7f"
	            "ELF",
	            4);
	elf.bytes[4] = is64 ? 2 : 1;
	elf.bytes[5] = 1;
	elf.bytes[6] = 1;
	std::memcpy(elf.bytes.data() + namesAt, names.data(), names.size());
	if (!payload.empty())
		std::memcpy(elf.bytes.data() + payloadAt, payload.data(), payload.size());

	elf.tableOffsetField = is64 ? 40 : 32;
	elf.entrySizeField = is64 ? 58 : 46;
	elf.countField = is64 ? 60 : 48;
	elf.namesIndexField = is64 ? 62 : 50;
	elf.Put(is64 ? 52 : 40, headerSize, 2);
	elf.Put(elf.tableOffsetField, tableAt, elf.Word());
	elf.Put(elf.entrySizeField, entrySize, 2);
	elf.Put(elf.countField, 3, 2);
	elf.Put(elf.namesIndexField, 1, 2);

	const size_t offsetField = is64 ? 24 : 16;
	const size_t sizeField = is64 ? 32 : 20;
	const size_t strtab = tableAt + entrySize;
	elf.Put(strtab + 0, 1, 4);
	elf.Put(strtab + 4, 3, 4);
	elf.Put(strtab + offsetField, namesAt, elf.Word());
	elf.Put(strtab + sizeField, names.size(), elf.Word());
	elf.namesOffsetField = strtab + offsetField;

	const size_t section = tableAt + 2 * entrySize;
	elf.Put(section + 0, 11, 4);
	elf.Put(section + 4, 1, 4);
	elf.Put(section + offsetField, payloadAt, elf.Word());
	elf.Put(section + sizeField, payload.size(), elf.Word());
	elf.payloadNameField = section;
	elf.payloadOffsetField = section + offsetField;
	elf.payloadSizeField = section + sizeField;
	return elf;
}
