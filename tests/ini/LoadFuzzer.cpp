// Loads arbitrary bytes as INI text, writes the document and loads what was written: whatever the
// reader accepts, the writer must write back so that it reloads to the same document.
#include <IniFile.h>
#include <IniText.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Describe(const IniFile& document)
{
	std::string text;
	for (const IniNode* section = document.sections.head; section != nullptr; section = section->next) {
		text += "[" + std::string(section->name) + "]\n";
		for (const IniNode* key = section->children->head; key != nullptr; key = key->next)
			text += std::string(key->name) + "=" + key->str + "\n";
	}
	return text;
}

// What the writer writes for document, kept in memory.
std::string Written(const IniFile& document)
{
	char* text = nullptr;
	size_t size = 0;
	FILE* stream = open_memstream(&text, &size);
	if (stream == nullptr || !IniText::WriteStream(document, stream) || std::fclose(stream) != 0)
		std::abort();
	std::string written(text, size);
	std::free(text);
	return written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	IniFile document;
	IniText::LoadMemory(document, reinterpret_cast<const char*>(data), size);
	const std::string written = Written(document);
	IniFile reloaded;
	IniText::LoadMemory(reloaded, written.data(), written.size());
	if (Describe(reloaded) != Describe(document))
		std::abort();
	IniFile copy(reloaded);
	copy = document;
	return 0;
}
