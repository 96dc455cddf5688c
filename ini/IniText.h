// The INI text format apart from named files: the reader over a stream or over bytes in memory,
// and the writer to a stream. Load and Store are these over a file; code that opens or replaces
// the file itself (the settings, which check what they open and keep it private) and the tests
// use them directly. The rules of the text are those of Load and Store in IniFile.h.
#pragma once

#include "IniFile.h"
#include "ReplaceFile.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace IniText {

// Merges every line of the stream, from where it stands to its end or its first read error,
// into document. The stream stays open and belongs to the caller; no other thread may use it
// meanwhile. Throws IniFile::EInsufficientMemory, keeping what was merged before.
void LoadStream(IniFile& document, FILE* stream);

// The same over size bytes at text (which need no terminator and may hold NUL bytes); null is
// allowed when size is 0. The bytes are only read.
void LoadMemory(IniFile& document, const char* text, size_t size);

// Writes document's text to the stream, which stays open. False when a step of output failed;
// the stream then holds a part of the text.
bool WriteStream(const IniFile& document, FILE* stream);

// Replaces the file at path with document's text, as ReplaceFile does with `access` (Store is
// this with FileAccess::AsBefore): false, with the reason in *why when it is not null, when the
// file was not replaced. Throws IniFile::EInsufficientMemory before any file is touched.
bool StoreFile(const IniFile& document, const char* path, FileAccess access, std::string* why);

} // namespace IniText
