#include "IniFile.h"

#include "IniMemory.h"
#include "IniText.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using IniMemory::GrowBlock;
using IniMemory::NewText;
using IniMemory::OutOfMemory;
using IniMemory::TextPtr;

// The reader's scanner over one line that holds no comment.
enum class State {
	LeadingBlanks,
	InName,
	NameBlanks,
	BeforeValue,
	InValue,
	ValueBlanks,
	BeforeSectionName,
	InSectionName,
	SectionNameBlanks,
};

struct Span {
	size_t start = 0;
	size_t length = 0;
};

// Merges one line into document and returns the current section after it. The spans are cut
// out of the line in place, so a line costs no allocation beyond what the tree keeps.
IniNode* ProcessLine(IniFile& document, char* line, IniNode* section)
{
	if (char* comment = std::strchr(line, ';'))
		*comment = '\0';

	State state = State::LeadingBlanks;
	Span name;
	Span value;
	Span sectionName;
	size_t pending = 0;
	for (size_t i = 0;; i++) {
		const char c = line[i];
		switch (state) {
		case State::LeadingBlanks:
			if (IniFile::IsWhitespace(c))
				break;
			if (IniFile::IsNameStart(c)) {
				name = {i, 1};
				state = State::InName;
				break;
			}
			if (IniFile::IsSectionStart(c)) {
				state = State::BeforeSectionName;
				break;
			}
			return section;
		case State::InName:
			if (IniFile::IsNameChar(c)) {
				name.length++;
				break;
			}
			if (IniFile::IsEquals(c)) {
				state = State::BeforeValue;
				break;
			}
			if (IniFile::IsWhitespace(c)) {
				pending = 1;
				state = State::NameBlanks;
				break;
			}
			return section;
		case State::NameBlanks:
			if (IniFile::IsNameChar(c)) {
				name.length += pending + 1;
				state = State::InName;
				break;
			}
			if (IniFile::IsWhitespace(c)) {
				pending++;
				break;
			}
			if (IniFile::IsEquals(c)) {
				state = State::BeforeValue;
				break;
			}
			return section;
		case State::BeforeValue:
			if (IniFile::IsWhitespace(c))
				break;
			if (IniFile::IsValueChar(c)) {
				value = {i, 1};
				state = State::InValue;
				break;
			}
			return section;
		case State::InValue:
		case State::ValueBlanks:
			if (IniFile::IsValueChar(c)) {
				value.length += state == State::ValueBlanks ? pending + 1 : 1;
				state = State::InValue;
				break;
			}
			if (IniFile::IsWhitespace(c)) {
				pending = state == State::ValueBlanks ? pending + 1 : 1;
				state = State::ValueBlanks;
				break;
			}
			if (IniFile::IsEndOfLine(c)) {
				if (section == nullptr)
					return section;
				// The name ends before the value starts, so cutting it leaves the value whole.
				line[name.start + name.length] = '\0';
				line[value.start + value.length] = '\0';
				IniNode* key = document.FindCreateKey(section, line + name.start);
				key->CopyStr(&key->str, line + value.start);
				return section;
			}
			return section;
		case State::BeforeSectionName:
			if (IniFile::IsWhitespace(c))
				break;
			if (IniFile::IsSectionChar(c)) {
				sectionName = {i, 1};
				state = State::InSectionName;
				break;
			}
			return section;
		case State::InSectionName:
		case State::SectionNameBlanks:
			if (IniFile::IsSectionChar(c)) {
				sectionName.length += state == State::SectionNameBlanks ? pending + 1 : 1;
				state = State::InSectionName;
				break;
			}
			if (IniFile::IsWhitespace(c)) {
				pending = state == State::SectionNameBlanks ? pending + 1 : 1;
				state = State::SectionNameBlanks;
				break;
			}
			if (IniFile::IsSectionEnd(c)) {
				line[sectionName.start + sectionName.length] = '\0';
				return document.FindCreateSection(line + sectionName.start);
			}
			return section;
		}
	}
}

// The reader takes its bytes one at a time from a source: a stream or a block of memory. Next
// gives the next byte as an unsigned char, or EOF at the end; AtEnd tells, before a line, that
// nothing is left to read.
class StreamSource {
public:
	explicit StreamSource(FILE* stream) : fStream(stream) {}
	// The stream belongs to one call of the reader, so the unlocked read is safe.
	int Next() { return getc_unlocked(fStream); }
	bool AtEnd() const { return std::feof(fStream) || std::ferror(fStream); }

private:
	FILE* fStream;
};

class MemorySource {
public:
	MemorySource(const char* text, size_t size) : fText(text), fSize(size) {}
	int Next() { return fNext < fSize ? static_cast<unsigned char>(fText[fNext++]) : EOF; }
	bool AtEnd() const { return fNext >= fSize; }

private:
	const char* fText;
	size_t fSize;
	size_t fNext = 0;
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

template <class Source> void LoadFrom(IniFile& document, Source& source)
{
	// Every load starts outside any section, so that keys at the top of a file never join a
	// section of an earlier load.
	IniNode* section = nullptr;
	while (!source.AtEnd()) {
		TextPtr line(ReadLineFrom(source));
		section = ProcessLine(document, line.get(), section);
	}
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
	StreamSource source(stream);
	LoadFrom(document, source);
}

void IniText::LoadMemory(IniFile& document, const char* text, size_t size)
{
	MemorySource source(text, size);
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
