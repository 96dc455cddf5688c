/*
 * Keeps the document as a tree of two levels: a list of sections, each holding its keys in
 * `children`. The name-based calls first find the section node and then pass it to the node-based
 * ones, which accept null, so a missing section simply yields null. Returned nodes still belong to
 * the tree and die with Clear or assignment.
 */
#include "IniFile.h"

#include "IniNodes.h"

IniFile::IniFile() = default;

// Throws EFileError when the file cannot be opened.
IniFile::IniFile(const char* path)
{
	Load(path, true);
}

IniFile::IniFile(const IniFile& other) : sections(other.sections) {}

IniFile::~IniFile() = default;

IniFile& IniFile::operator=(const IniFile& other)
{
	if (this == &other)
		return *this;
	// Copied before anything is cleared, so running out of memory here leaves the old document
	// whole.
	NodeList copies(other.sections);
	sections.Clear();
	IniNodes::TakeNodes(sections, copies);
	return *this;
}

void IniFile::Clear()
{
	sections.Clear();
}

// Appends without looking for the name; after a duplicate, FindSection still returns the earlier
// section.
IniNode* IniFile::AddSection(const char* name)
{
	return sections.Add(name);
}

IniNode* IniFile::AddKey(IniNode* sectionNode, const char* key)
{
	if (sectionNode == nullptr || sectionNode->children == nullptr)
		return nullptr;
	return sectionNode->children->Add(key);
}

IniNode* IniFile::FindSection(const char* name) const
{
	return sections.FindNode(name);
}

IniNode* IniFile::FindCreateSection(const char* name)
{
	IniNode* section = FindSection(name);
	return section != nullptr ? section : AddSection(name);
}

IniNode* IniFile::FindKey(const IniNode* sectionNode, const char* key) const
{
	if (sectionNode == nullptr || sectionNode->children == nullptr)
		return nullptr;
	return sectionNode->children->FindNode(key);
}

IniNode* IniFile::FindKey(const char* section, const char* key) const
{
	return FindKey(FindSection(section), key);
}

IniNode* IniFile::FindCreateKey(IniNode* sectionNode, const char* key)
{
	if (sectionNode == nullptr)
		return nullptr;
	IniNode* node = FindKey(sectionNode, key);
	return node != nullptr ? node : AddKey(sectionNode, key);
}

// Creates only the key: a missing section gives null.
IniNode* IniFile::FindCreateKey(char* section, const char* key)
{
	return FindCreateKey(FindSection(section), key);
}

void IniFile::PrintContents() const
{
	for (const IniNode* section = sections.head; section != nullptr; section = section->next)
		section->PrintContents("");
}
