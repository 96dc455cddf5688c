// Finding a named section in an ELF file. The file is outside input: every offset and count read
// from it is checked against the file's size before it is used.
#pragma once

#include <SupportDefs.h>

class BPositionIO;

// Looks up the section called `name` in the ELF file `file` (32- or 64-bit, little-endian), which
// the caller keeps and which is only read during the call. On B_OK, `*offset` and `*size` give
// the section's bytes within the file, all of them inside it. B_BAD_VALUE for null arguments;
// B_BAD_TYPE when the file is not a little-endian ELF file; B_BAD_DATA when its headers are cut
// short or point outside the file; B_NAME_NOT_FOUND when no section has that name (or it has no
// bytes in the file); B_IO_ERROR when reading fails.
status_t find_elf_section(BPositionIO* file, const char* name, off_t* offset, size_t* size);
