#include "IniFile.h"

#include "IniFaults.h"
#include "IniMemory.h"
#include "IniText.h"
#include "ReplaceFile.h"

#include <cstdio>
#include <new>

namespace {

using IniFaults::Fail;
using IniFaults::Point;
using IniMemory::TextOrEmpty;

// One step of output; false when it fails.
bool Put(FILE* file, const char* text)
{
	if (Fail(Point::Output))
		return false;
	return std::fputs(text, file) >= 0;
}

} // namespace

bool IniText::WriteStream(const IniFile& document, FILE* file)
{
	// A section A whose key k holds 1 gives "[A]", "k=1" and an empty line; one without children
	// still gets its header and the empty line.
	for (const IniNode* section = document.sections.head; section != nullptr; section = section->next) {
		if (!Put(file, "[") || !Put(file, TextOrEmpty(section->name)) || !Put(file, "]\n"))
			return false;
		if (section->children != nullptr) {
			for (const IniNode* key = section->children->head; key != nullptr; key = key->next) {
				if (!Put(file, TextOrEmpty(key->name)) || !Put(file, "=") ||
				    !Put(file, TextOrEmpty(key->str)) || !Put(file, "\n"))
					return false;
			}
		}
		if (!Put(file, "\n"))
			return false;
	}
	return true;
}

bool IniFile::Store(const char* path, bool throwFileError)
{
	const bool stored = path != nullptr && IniText::StoreFile(*this, path, FileAccess::AsBefore, nullptr);
	if (!stored && throwFileError)
		throw EFileError();
	return stored;
}

bool IniText::StoreFile(const IniFile& document, const char* path, FileAccess access, std::string* why)
{
	try {
		return ReplaceFile(
		        path, access, [&document](FILE* stream) { return WriteStream(document, stream); }, why);
	} catch (const std::bad_alloc&) {
		// The file library runs out before it touches any file; the engine says it its own way.
		IniMemory::OutOfMemory();
	}
}
