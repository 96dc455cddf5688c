// Loads arbitrary bytes as INI text, writes the document and loads what was written: whatever the
// reader accepts, the writer must write back so that it reloads to the same document. Every
// name looked up in every list must give the first node of that name, as a walk from the head.
#include <IniFile.h>
#include <IniText.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The first node named name, walking from the head.
const IniNode* Walk(const NodeList& list, const char* name)
{
	for (const IniNode* node = list.head; node != nullptr; node = node->next) {
		if (node->name != nullptr && std::strcmp(node->name, name) == 0)
			return node;
	}
	return nullptr;
}

// Each name of the list, and the same less its last byte, which most often names no node.
void CheckLookUps(const NodeList& list)
{
	for (const IniNode* node = list.head; node != nullptr; node = node->next) {
		const std::string name = node->name;
		const std::string shorter = name.substr(0, name.empty() ? 0 : name.size() - 1);
		for (const std::string& sought : {name, shorter}) {
			if (list.FindNode(sought.c_str()) != Walk(list, sought.c_str()))
				std::abort();
		}
		CheckLookUps(*node->children);
	}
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
	CheckLookUps(document.sections);
	IniFile copy(reloaded);
	copy = document;
	return 0;
}
