// The INI engine: a document of sections holding keys with text values, its text format
// (a tolerant reader and a plain writer), typed values and binary data blocks.
//
// Memory: every name and value text in the tree is a NUL-terminated malloc block owned by its
// node; nodes and lists come from new and are owned by the list that holds them. A text or
// buffer that a read hands out is a malloc block that the caller releases with free. Nodes and
// lists have class allocators that keep freed room for the next ones (IniSlots.h); new and delete
// are used on them as ever, from any thread. A list of 12 nodes or more owns an index of its
// nodes by name (NodeList::FindNode), about 15 bytes a node.
//
// Failures: every allocation failure throws IniFile::EInsufficientMemory; a file that cannot
// be opened makes Load/Store throw IniFile::EFileError or return false, as the caller asks.
// Nothing is locked: one document belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

class IniNode;
class NodeIndex;
class NodeList;

namespace IniNodes {
void TakeNodes(NodeList& to, NodeList& from);
IniNode* FindNode(const NodeList& list, const char* name, uint32_t* hash);
void Add(NodeList& list, IniNode* node, uint32_t hash);
} // namespace IniNodes

// A named node with a text value and a list of children: a section, or a key of a section.
class IniNode {
public:
	// Empty name and value, no children, in no list.
	IniNode();
	// Copies of name and str; a null argument leaves that field null.
	IniNode(const char* name, const char* str);
	// Deep copy of name, value and subtree; the copy belongs to no list (next is null).
	IniNode(const IniNode& other);
	~IniNode();

	// Deep copy like the copy constructor; this node keeps its own place (next) in its list.
	// On failure the node is left as it was.
	IniNode& operator=(const IniNode& other);

	void SetName(const char* s);
	void SetStr(const char* s);

	// Replaces *field by a malloc copy of src, then frees the old text, so that a field can be
	// set from its own text. A null src or field does nothing; on failure *field is kept.
	void CopyStr(char** field, const char* src);
	// An uninitialised block of size bytes, owned by the caller, released with DeleteStr.
	char* AllocStr(unsigned long size);
	// Releases a block of CopyStr or AllocStr; null is allowed.
	void DeleteStr(char* s);

	// Prints this node and its subtree to standard output; every level below this node is
	// indented by exactly two spaces. A null indent counts as empty.
	void PrintContents(const char* indent) const;

	static void* operator new(std::size_t size);
	static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
	static void operator delete(void* node, std::size_t size) noexcept;
	static void operator delete(void* node, const std::nothrow_t&) noexcept;

	char* name;
	char* str;
	NodeList* children;
	// Not owned: the successor in the list that holds this node.
	IniNode* next;
};

// A counted, singly linked list that owns its nodes.
class NodeList {
public:
	NodeList();
	NodeList(const NodeList& other);
	~NodeList();

	// Same as Clone(other).
	NodeList& operator=(const NodeList& other);

	// Replaces this list's nodes by deep copies of other's, in order. Cloning from itself keeps
	// the nodes. On failure the list holds the copies made so far.
	void Clone(const NodeList& other);

	// Appends node and takes ownership of it; null is ignored. The node must be in no list.
	void Add(IniNode* node);
	// Appends a new node named name with the empty value; names may repeat. The list owns it.
	IniNode* Add(const char* name);
	// Unlinks the first node and hands it to the caller, or returns null when empty.
	IniNode* Remove();
	// Destroys every node.
	void Clear();
	int32_t Count() const;
	// The first node whose name equals name byte for byte, or null. Only this list is searched.
	//
	// A list of 12 nodes or more is searched through an index beside it (NodeIndex.h), so that a
	// look-up costs the same at any length. The index follows every change made through these
	// classes and the document's members, and changes of head, tail or count made by hand: after
	// a rename (SetName, CopyStr on any field but the node's own str, node assignment), after a
	// node was destroyed other than by its list's Clear, and for a list whose head, tail or count
	// changed behind it, the first look-up in each indexed list, of every document, walks the
	// list once to index it again. What it cannot see: a name's text written over in place or
	// its pointer set by hand, and links reordered by hand that leave head, tail and count as
	// they were. Change names through SetName or CopyStr. A look-up may change the index, never
	// the list; like any call, it is made by the one thread that has the document.
	IniNode* FindNode(const char* name) const;

	static void* operator new(std::size_t size);
	static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
	static void operator delete(void* list, std::size_t size) noexcept;
	static void operator delete(void* list, const std::nothrow_t&) noexcept;

	int32_t count;
	IniNode* head;
	// Meaningful only while head is not null.
	IniNode* tail;

private:
	friend class NodeIndex;
	friend void IniNodes::TakeNodes(NodeList& to, NodeList& from);
	friend IniNode* IniNodes::FindNode(const NodeList& list, const char* name, uint32_t* hash);
	friend void IniNodes::Add(NodeList& list, IniNode* node, uint32_t hash);

	// Owned; null for a short list, or while none could be made. Look-ups make it again after the
	// list's fields were changed behind it.
	mutable NodeIndex* fIndex = nullptr;
};

// An INI document. Returned nodes belong to the document and stay valid until it is cleared,
// assigned or destroyed.
class IniFile {
public:
	// Empty classes, thrown by value; catch EGeneralError for any failure of the engine.
	class EGeneralError {};
	class EFileError : public EGeneralError {};
	class EInsufficientMemory : public EGeneralError {};

	IniFile();
	// Load(path, true): throws EFileError when the file cannot be opened.
	explicit IniFile(const char* path);
	IniFile(const IniFile& other);
	virtual ~IniFile();

	// Replaces every section by copies of other's; on failure the document keeps its sections.
	IniFile& operator=(const IniFile& other);
	void Clear();

	// Appends a section without looking for one of the same name.
	IniNode* AddSection(const char* name);
	// Appends a key without looking for one of the same name; null when sectionNode is null.
	IniNode* AddKey(IniNode* sectionNode, const char* key);
	IniNode* FindSection(const char* name) const;
	IniNode* FindCreateSection(const char* name);
	IniNode* FindKey(const IniNode* sectionNode, const char* key) const;
	IniNode* FindKey(const char* section, const char* key) const;
	// Null when sectionNode is null; otherwise the first key of that name, appended when missing.
	IniNode* FindCreateKey(IniNode* sectionNode, const char* key);
	// Looks the section up but never creates it: null when it is missing. section is only read.
	IniNode* FindCreateKey(char* section, const char* key);

	// Merges the INI text file at path into the document. True when the file was opened.
	//
	// Costs: each section line and key line finds its section or key through the list's index
	// (NodeList::FindNode), so a load grows with the file's size alone, and a look-up costs the
	// same in any document. Measured on one pinned core of an x86-64 machine (make bench): a
	// settings file of 265 bytes loads in about 3.5 us, 200 sections of 20 keys (121 KB) in 0.45
	// ms, 1 MB in sections of 200 keys in 4 ms and 10 MB in 52 ms; one section of 3,000 keys in
	// 0.3 ms and of 100,000 keys in 16 ms. Looking up each key once takes 26 ms for the 10 MB file
	// (65 ns a key) and 4.5 ms for the section of 100,000 keys. The 10 MB document takes 57 MB of
	// heap, about 140 bytes a key with its texts.
	bool Load(const char* path, bool throwFileError);
	// Writes the document to path so that the file is never seen half written: the text goes to
	// a temporary file beside it, which is synced and renamed over it (a symbolic link at path
	// is followed; the permission bits of a replaced file are kept). Temporaries of the same file
	// that killed stores left beside it are removed (ReplaceFile.h). Where no temporary can be
	// made, the file is rewritten in place. False (or EFileError) when the text could not be
	// written whole; the old file is then left as it was, except after an in-place write.
	bool Store(const char* path, bool throwFileError);
	// Reads one line, ending at LF, CR or the end of the stream, into a new malloc buffer that
	// the caller frees. Always true.
	bool ReadLine(FILE* file, char** line);

	static bool IsWhitespace(char c);
	static bool IsEndOfLine(char c);
	static bool IsEquals(char c);
	static bool IsSectionStart(char c);
	static bool IsSectionEnd(char c);
	static bool IsValueChar(char c);
	static bool IsNameChar(char c);
	static bool IsNameStart(char c);
	static bool IsSectionChar(char c);

	// Prints every section with its keys to standard output.
	void PrintContents() const;

	// Typed reads. They never change the document.

	// A malloc copy of the key's text, or of defaultText when the key is missing; null when
	// defaultText is null then. The caller frees a non-null result.
	char* ReadString(const char* section, const char* key, const char* defaultText) const;
	// Copies at most size bytes of the text (NUL-padded; no terminator when the text has size
	// characters or more) into buffer and returns it; null, buffer untouched, when the key is
	// missing and defaultText is null.
	char* ReadString(const char* section, const char* key, char* buffer, uint32_t size,
	                 const char* defaultText) const;
	int32_t ReadInt(const char* section, const char* key, int32_t defaultValue) const;
	float ReadFloat(const char* section, const char* key, float defaultValue) const;
	bool ReadBool(const char* section, const char* key, bool defaultValue) const;
	// Decodes the key's data-block text into a new malloc buffer stored in *data (the caller
	// frees it) and returns the byte count. *data is null when the key is missing or its text
	// is shorter than 4 characters.
	uint32_t ReadData(const char* section, const char* key, void** data) const;
	// Decodes into the caller's buffer; returns the bytes written, at most size.
	uint32_t ReadData(const char* section, const char* key, void* buffer, uint32_t size) const;

	// Typed writes: each creates a missing section and key and replaces the key's text.
	void WriteString(const char* section, const char* key, const char* text);
	void WriteInt(const char* section, const char* key, int32_t value);
	void WriteFloat(const char* section, const char* key, float value);
	void WriteBool(const char* section, const char* key, bool value);
	// Stores size bytes at data as a data-block text. When the text cannot be allocated the key
	// keeps its former text (the empty text if this call made the key).
	void WriteData(const char* section, const char* key, const void* data, uint32_t size);

	// Three bytes at block to four characters at text, no terminator.
	void EncodeBlockToString(const uint8_t* block, char* text);
	// Four characters at text to three bytes at block.
	void DecodeBlockToBuffer(const char* text, uint8_t* block) const;
	// Decodes a data-block text of length characters into buffer (room for bufferSize bytes);
	// returns the count of bytes written, never more than bufferSize.
	uint32_t DecodeData(const char* text, uint32_t length, void* buffer, uint32_t bufferSize) const;

	NodeList sections;
};
