// The flat form of a file's resources, as the resource compiler writes it and the storage kit
// reads it back from the file's resource section.
//
// All numbers are little-endian. The blob is a header of three 32-bit words, the magic "NPRS"
// (bytes 'N' 'P' 'R' 'S'), the format version 1 and the entry count, followed by the entries one
// after another, each a type code (uint32), an id (int32), the name's length (uint32, at most
// B_RESOURCE_NAME_LENGTH), the data's length (uint32), then the name's bytes (no NUL) and the
// data's bytes. Nothing may follow the last entry; no two entries share a type and an id.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

// The ELF section of a program's file that holds its resource blob.
inline constexpr char B_RESOURCE_SECTION_NAME[] = ".newsperch.rsrc";
inline constexpr size_t B_RESOURCE_NAME_LENGTH = 255;
// Largest blob a reader accepts: far more than any program's icons and texts.
inline constexpr size_t B_RESOURCE_BLOB_MAX_SIZE = 16 * 1024 * 1024;

struct resource_entry {
	type_code type = 0;
	int32 id = 0;
	std::string name;
	std::vector<uint8> data;
};

// Writes the blob of `entries`, in their order, into `blob` (replacing what it held). B_OK;
// B_BAD_VALUE for a null `blob`, a name longer than B_RESOURCE_NAME_LENGTH, a type and id used
// twice, or a blob that would exceed B_RESOURCE_BLOB_MAX_SIZE.
status_t flatten_resource_blob(const std::vector<resource_entry>& entries, std::vector<uint8>* blob);

// Reads a blob of `size` bytes back into `entries` (replacing what it held, even on failure).
// B_OK; B_BAD_VALUE for null arguments; B_BAD_TYPE when the magic or version differ; B_BAD_DATA
// when the blob is cut short, has bytes left over, a name too long or a repeated type and id.
status_t unflatten_resource_blob(const void* blob, size_t size, std::vector<resource_entry>* entries);
