#include "IniFile.h"

#include "IniMemory.h"
#include "IniNodes.h"
#include "IniText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using IniMemory::AllocateBlock;
using IniMemory::Create;
using IniMemory::DuplicateText;
using IniMemory::GrowBlock;
using IniMemory::NewText;
using IniMemory::OutOfMemory;
using IniMemory::TextPtr;

// The reader's byte classes. A line's text ends at its first NUL or ";" (the comment is cut off)
// or at the LF or CR that ends the line itself.
enum : uint8_t {
	kBlank = 1,
	kLineEnd = 2,
	kTextEnd = 4,
	kEquals = 8,
	kSectionEnd = 16,
};

constexpr std::array<uint8_t, 256> kClasses = [] {
	std::array<uint8_t, 256> classes{};
	classes[' '] = classes['\t'] = kBlank;
	classes['\n'] = classes['\r'] = kLineEnd | kTextEnd;
	classes['\0'] = classes[';'] = kTextEnd;
	classes['='] = kEquals;
	classes[']'] = kSectionEnd;
	return classes;
}();

uint8_t ClassOf(const char* at)
{
	return kClasses[static_cast<unsigned char>(*at)];
}

// The first byte from at on that is of none of the classes.
char* SkipAny(char* at, uint8_t classes)
{
	while (ClassOf(at) & classes)
		at++;
	return at;
}

// The first byte from at on that is of one of the classes.
char* SkipToAny(char* at, uint8_t classes)
{
	while (!(ClassOf(at) & classes))
		at++;
	return at;
}

// The end of the span [start, end) without its trailing blanks; start itself is not blank.
char* TrimEnd(char* start, char* end)
{
	while (end > start && (ClassOf(end - 1) & kBlank))
		end--;
	return end;
}

char* CopySpan(const char* start, size_t length)
{
	char* text = NewText(length);
	std::memcpy(text, start, length);
	text[length] = '\0';
	return text;
}

// A key line's key: the first key of that name takes the value, or a key made with it is
// appended.
void MergeKey(IniNode* section, const char* name, const char* value, size_t length)
{
	NodeList* keys = section->children;
	uint32_t hash;
	if (IniNode* key = IniNodes::FindNode(*keys, name, &hash)) {
		char* text = CopySpan(value, length);
		key->DeleteStr(key->str);
		key->str = text;
		return;
	}
	IniNode* key = Create<IniNode>(nullptr, nullptr);
	try {
		key->name = DuplicateText(name);
		key->str = CopySpan(value, length);
	} catch (...) {
		delete key;
		throw;
	}
	IniNodes::Add(*keys, key, hash);
}

// Merges the line that starts at line into document and returns the line's end, its LF or CR;
// section is the current section, before and after. Names are cut in place.
//
// The line grammar, a span at a time, blanks being space and tab: a section line is blanks, "[",
// blanks, then a section name up to the first "]" less its trailing blanks, then anything; a key
// line is blanks, a key name that does not start with "[" or "=", up to the first "=" less its
// trailing blanks, then "=", blanks and a value that is not empty, up to the end of the text less
// its trailing blanks. Any other line is ignored, and so is a key line outside any section.
char* MergeLine(IniFile& document, char* line, IniNode*& section)
{
	char* start = SkipAny(line, kBlank);
	if (*start == '[') {
		char* name = SkipAny(start + 1, kBlank);
		if (ClassOf(name) & (kTextEnd | kSectionEnd))
			return SkipToAny(name, kLineEnd);
		char* close = SkipToAny(name, kTextEnd | kSectionEnd);
		char* end = SkipToAny(close, kLineEnd);
		if (*close == ']') {
			*TrimEnd(name, close) = '\0';
			section = document.FindCreateSection(name);
		}
		return end;
	}
	if (ClassOf(start) & (kTextEnd | kEquals))
		return SkipToAny(start, kLineEnd);
	char* equals = SkipToAny(start, kTextEnd | kEquals);
	if (*equals != '=')
		return SkipToAny(equals, kLineEnd);
	char* value = SkipAny(equals + 1, kBlank);
	char* valueEnd = SkipToAny(value, kTextEnd);
	char* end = SkipToAny(valueEnd, kLineEnd);
	if (value == valueEnd || section == nullptr)
		return end;
	// The name ends before the value starts, so cutting it leaves the value whole.
	*TrimEnd(start, equals) = '\0';
	MergeKey(section, start, value, static_cast<size_t>(TrimEnd(value, valueEnd) - value));
	return end;
}

// Where the loader's bytes come from. Read fills at most room bytes at into and returns how many
// it gave; fewer than room means that nothing is left (the end, or a read error).
class StreamChunks {
public:
	explicit StreamChunks(FILE* stream) : fStream(stream) {}
	size_t Read(char* into, size_t room) { return std::fread(into, 1, room, fStream); }

private:
	FILE* fStream;
};

class MemoryChunks {
public:
	MemoryChunks(const char* text, size_t size) : fText(text), fLeft(size) {}
	size_t Read(char* into, size_t room)
	{
		const size_t count = std::min(room, fLeft);
		if (count > 0)
			std::memcpy(into, fText, count);
		fText += count;
		fLeft -= count;
		return count;
	}

private:
	const char* fText;
	size_t fLeft;
};

// The loader's buffer: it starts on the stack, which holds every line of a settings file, and
// moves to the heap, doubling, only for a line longer than that.
class LoadBuffer {
public:
	char* Data() { return fData; }
	size_t Capacity() const { return fCapacity; }

	void Grow()
	{
		const size_t capacity = 2 * fCapacity;
		void* grown = fHeap != nullptr ? GrowBlock(fHeap.get(), capacity) : AllocateBlock(capacity);
		if (grown == nullptr)
			OutOfMemory();
		if (fHeap == nullptr)
			std::memcpy(grown, fStack, fCapacity);
		(void)fHeap.release();
		fHeap.reset(static_cast<char*>(grown));
		fData = fHeap.get();
		fCapacity = capacity;
	}

private:
	char fStack[16384];
	TextPtr fHeap;
	char* fData = fStack;
	size_t fCapacity = sizeof fStack;
};

// The last LF or CR in [from, to), or null. A chunk's unfinished line is short, so the search
// from the end is.
char* LastLineEnd(char* from, char* to)
{
	while (to > from) {
		to--;
		if (ClassOf(to) & kLineEnd)
			return to;
	}
	return nullptr;
}

// Reads the source in large chunks and merges the lines where they lie in the buffer; only the
// unfinished line at a chunk's end moves to the buffer's start before the next read.
template <class Source> void LoadFrom(IniFile& document, Source& source)
{
	LoadBuffer buffer;
	// Every load starts outside any section, so that keys at the top of a file never join a
	// section of an earlier load.
	IniNode* section = nullptr;
	size_t filled = 0;
	for (;;) {
		char* data = buffer.Data();
		// One byte stays free for the LF that ends the last line when the text does not.
		const size_t room = buffer.Capacity() - 1 - filled;
		const size_t read = source.Read(data + filled, room);
		filled += read;
		const bool atEnd = read < room;
		char* last = nullptr;
		if (atEnd) {
			last = data + filled;
			*last = '\n';
		} else {
			last = LastLineEnd(data, data + filled);
			if (last == nullptr) {
				buffer.Grow();
				continue;
			}
		}
		char* line = data;
		while (line <= last)
			line = MergeLine(document, line, section) + 1;
		if (atEnd)
			return;
		filled = static_cast<size_t>(data + filled - line);
		std::memmove(data, line, filled);
	}
}

// The byte source of ReadLine, which takes its line a byte at a time.
class StreamSource {
public:
	explicit StreamSource(FILE* stream) : fStream(stream) {}
	// The stream belongs to one call of ReadLine, so the unlocked read is safe.
	int Next() { return getc_unlocked(fStream); }

private:
	FILE* fStream;
};

// One line, ending at LF, CR or the end of the source, as a new malloc text.
template <class Source> char* ReadLineFrom(Source& source)
{
	TextPtr buffer;
	size_t length = 0;
	size_t capacity = 0;
	for (;;) {
		const int c = source.Next();
		if (c == EOF || c == '\n' || c == '\r')
			break;
		if (length + 1 >= capacity) {
			const size_t grown = capacity == 0 ? 64 : capacity * 2;
			void* block = GrowBlock(buffer.get(), grown);
			if (block == nullptr)
				OutOfMemory();
			(void)buffer.release();
			buffer.reset(static_cast<char*>(block));
			capacity = grown;
		}
		buffer.get()[length++] = static_cast<char>(c);
	}
	if (buffer == nullptr)
		buffer.reset(NewText(0));
	buffer.get()[length] = '\0';
	return buffer.release();
}

struct CloseFile {
	void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, CloseFile>;

} // namespace

bool IniFile::Load(const char* path, bool throwFileError)
{
	FilePtr file(path != nullptr ? std::fopen(path, "rt") : nullptr);
	if (file == nullptr) {
		if (throwFileError)
			throw EFileError();
		return false;
	}
	// The loader reads through a buffer of its own; the stream's would only be copied from.
	std::setvbuf(file.get(), nullptr, _IONBF, 0);
	IniText::LoadStream(*this, file.get());
	return true;
}

bool IniFile::ReadLine(FILE* file, char** line)
{
	StreamSource source(file);
	*line = ReadLineFrom(source);
	return true;
}

void IniText::LoadStream(IniFile& document, FILE* stream)
{
	if (std::feof(stream) || std::ferror(stream))
		return;
	StreamChunks source(stream);
	LoadFrom(document, source);
}

void IniText::LoadMemory(IniFile& document, const char* text, size_t size)
{
	MemoryChunks source(text, size);
	LoadFrom(document, source);
}

bool IniFile::IsWhitespace(char c)
{
	return c == ' ' || c == '\t';
}

bool IniFile::IsEndOfLine(char c)
{
	return c == '\0';
}

bool IniFile::IsEquals(char c)
{
	return c == '=';
}

bool IniFile::IsSectionStart(char c)
{
	return c == '[';
}

bool IniFile::IsSectionEnd(char c)
{
	return c == ']';
}

bool IniFile::IsValueChar(char c)
{
	return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\0';
}

bool IniFile::IsNameChar(char c)
{
	return IsValueChar(c) && !IsEquals(c);
}

bool IniFile::IsNameStart(char c)
{
	return IsNameChar(c) && !IsSectionStart(c);
}

bool IniFile::IsSectionChar(char c)
{
	return IsValueChar(c) && !IsSectionEnd(c);
}
