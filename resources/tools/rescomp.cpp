// The resource compiler: reads a resource definition and writes the blob that a program's file
// carries in its resource section (ResourceBlob.h).
//
//   rescomp DEFINITION BLOB
//
// A definition is read line by line. A "#" where a word could begin starts a comment that runs
// to the end of the line; blank lines are skipped. The rows of an icon are read whole. Texts stand in double
// quotes, with the escapes
// \" \\ \n \t and \xHH. Numbers are decimal or 0x hexadecimal.
//
//   colour C INDEX          the character C in icon rows stands for INDEX of the system colour
//                           map; INDEX is a number or "transparent"
//   resource 'TYPE' ID "NAME" VALUE
//
// where VALUE is one of
//
//   string "TEXT"                            the text and its NUL
//   uint32 NUMBER                            four bytes, little-endian
//   flags NAME...                            launch flags (Roster.h) by name: single_launch,
//                                            multiple_launch, exclusive_launch, background_app,
//                                            argv_only; four bytes like uint32
//   version MAJOR MIDDLE MINOR VARIETY INTERNAL "SHORT" "LONG"
//                                            a version_info (AppResources.h); VARIETY by name:
//                                            development, alpha, beta, gamma, golden_master, final
//   strings "TEXT"...                        each text and its NUL, one after another (none: no bytes)
//   icon WIDTH HEIGHT                        followed by HEIGHT rows of WIDTH colour characters,
//                                            blanks before a row ignored; one byte per pixel
//
// Any error names the line and writes nothing.
#include <AppResources.h>
#include <GraphicsDefs.h>
#include <ResourceBlob.h>
#include <Roster.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ParseError {
	std::string message;
};

// Reads the words of one line: bare words, quoted texts and quoted type codes.
class Words {
public:
	explicit Words(const std::string& line) : fLine(line) {}

	// A "#" where a word could begin starts a comment that runs to the end of the line.
	bool AtEnd()
	{
		SkipBlanks();
		return fAt >= fLine.size() || fLine[fAt] == '#';
	}

	std::string Word()
	{
		if (AtEnd())
			throw ParseError{"a word is missing at the end of the line"};
		size_t start = fAt;
		while (fAt < fLine.size() && fLine[fAt] != ' ' && fLine[fAt] != '\t')
			fAt++;
		return fLine.substr(start, fAt - start);
	}

	char Character()
	{
		SkipBlanks();
		if (fAt >= fLine.size())
			throw ParseError{"a character is missing at the end of the line"};
		char c = fLine[fAt++];
		if (fAt < fLine.size() && fLine[fAt] != ' ' && fLine[fAt] != '\t')
			throw ParseError{"a colour stands for one character"};
		return c;
	}

	uint64_t Number()
	{
		std::string word = Word();
		errno = 0;
		char* end = nullptr;
		unsigned long long value = std::strtoull(word.c_str(), &end, 0);
		if (word.empty() || word[0] == '-' || *end != '\0' || errno != 0)
			throw ParseError{"not a number: " + word};
		return value;
	}

	uint32_t Number32()
	{
		uint64_t value = Number();
		if (value > UINT32_MAX)
			throw ParseError{"number too large: " + std::to_string(value)};
		return uint32_t(value);
	}

	bool NextIsText()
	{
		SkipBlanks();
		return fAt < fLine.size() && fLine[fAt] == '"';
	}

	std::string Text() { return Quoted('"'); }
	std::string TypeCode() { return Quoted('\''); }

private:
	void SkipBlanks()
	{
		while (fAt < fLine.size() && (fLine[fAt] == ' ' || fLine[fAt] == '\t'))
			fAt++;
	}

	std::string Quoted(char quote)
	{
		SkipBlanks();
		if (fAt >= fLine.size() || fLine[fAt] != quote)
			throw ParseError{std::string("expected a text in ") + quote + " quotes"};
		fAt++;
		std::string text;
		while (fAt < fLine.size() && fLine[fAt] != quote) {
			char c = fLine[fAt++];
			if (c != '\\') {
				text += c;
				continue;
			}
			if (fAt >= fLine.size())
				break;
			char escape = fLine[fAt++];
			switch (escape) {
			case 'n':
				text += '\n';
				break;
			case 't':
				text += '\t';
				break;
			case 'x': {
				if (fAt + 2 > fLine.size())
					throw ParseError{"\\x needs two hexadecimal digits"};
				std::string digits = fLine.substr(fAt, 2);
				char* end = nullptr;
				long value = std::strtol(digits.c_str(), &end, 16);
				if (*end != '\0')
					throw ParseError{"\\x needs two hexadecimal digits"};
				text += char(value);
				fAt += 2;
				break;
			}
			default:
				text += escape;
			}
		}
		if (fAt >= fLine.size())
			throw ParseError{"a text is not closed"};
		fAt++;
		return text;
	}

	const std::string& fLine;
	size_t fAt = 0;
};

void PutWord(std::vector<uint8>* out, uint32_t value)
{
	for (int i = 0; i < 4; i++)
		out->push_back(uint8(value >> (8 * i)));
}

void PutField(std::vector<uint8>* out, const std::string& text, size_t field)
{
	if (text.size() >= field)
		throw ParseError{"text too long for its field of " + std::to_string(field) + " bytes"};
	out->insert(out->end(), text.begin(), text.end());
	out->insert(out->end(), field - text.size(), 0);
}

uint32_t LaunchFlag(const std::string& name)
{
	static const std::map<std::string, uint32_t> kFlags = {
	        {"single_launch", B_SINGLE_LAUNCH},
	        {"multiple_launch", B_MULTIPLE_LAUNCH},
	        {"exclusive_launch", B_EXCLUSIVE_LAUNCH},
	        {"background_app", B_BACKGROUND_APP},
	        {"argv_only", B_ARGV_ONLY},
	};
	auto found = kFlags.find(name);
	if (found == kFlags.end())
		throw ParseError{"unknown launch flag: " + name};
	return found->second;
}

uint32_t Variety(const std::string& name)
{
	static const std::map<std::string, uint32_t> kVarieties = {
	        {"development", B_APPV_DEVELOPMENT},
	        {"alpha", B_APPV_ALPHA},
	        {"beta", B_APPV_BETA},
	        {"gamma", B_APPV_GAMMA},
	        {"golden_master", B_APPV_GOLDEN_MASTER},
	        {"final", B_APPV_FINAL},
	};
	auto found = kVarieties.find(name);
	if (found == kVarieties.end())
		throw ParseError{"unknown version variety: " + name};
	return found->second;
}

class Compiler {
public:
	explicit Compiler(std::istream& in) : fIn(in) {}

	std::vector<resource_entry> Run()
	{
		std::string line;
		while (NextLine(&line)) {
			Words statement(line);
			if (statement.AtEnd())
				continue;
			std::string keyword = statement.Word();
			if (keyword == "colour")
				Colour(statement);
			else if (keyword == "resource")
				Resource(statement);
			else
				throw ParseError{"unknown statement: " + keyword};
			if (!statement.AtEnd())
				throw ParseError{"unexpected words at the end of the line"};
		}
		return std::move(fEntries);
	}

	int Line() const { return fLineNumber; }

private:
	bool NextLine(std::string* line)
	{
		if (!std::getline(fIn, *line))
			return false;
		fLineNumber++;
		if (!line->empty() && line->back() == '\r')
			line->pop_back();
		return true;
	}

	void Colour(Words& words)
	{
		char c = words.Character();
		std::string index = words.Word();
		uint32_t value = 0;
		if (index == "transparent") {
			value = B_TRANSPARENT_MAGIC_CMAP8;
		} else {
			Words number(index);
			value = number.Number32();
			if (value > 255)
				throw ParseError{"a colour index is at most 255"};
		}
		fColours[c] = uint8(value);
	}

	void Resource(Words& words)
	{
		resource_entry entry;
		std::string type = words.TypeCode();
		if (type.size() != 4)
			throw ParseError{"a type code has four characters"};
		for (char c : type)
			entry.type = entry.type << 8 | uint8(c);
		std::string id = words.Word();
		char* end = nullptr;
		errno = 0;
		long value = std::strtol(id.c_str(), &end, 0);
		if (id.empty() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
			throw ParseError{"not an id: " + id};
		entry.id = int32(value);
		entry.name = words.Text();
		if (entry.name.size() > B_RESOURCE_NAME_LENGTH)
			throw ParseError{"resource name too long"};
		for (const resource_entry& other : fEntries) {
			if (other.type == entry.type && other.id == entry.id)
				throw ParseError{"type '" + type + "' and id " + id + " are used twice"};
		}

		std::string kind = words.Word();
		std::vector<uint8>& data = entry.data;
		if (kind == "string") {
			std::string text = words.Text();
			data.assign(text.begin(), text.end());
			data.push_back(0);
		} else if (kind == "uint32") {
			PutWord(&data, words.Number32());
		} else if (kind == "flags") {
			uint32_t flags = 0;
			do
				flags |= LaunchFlag(words.Word());
			while (!words.AtEnd());
			PutWord(&data, flags);
		} else if (kind == "version") {
			for (int i = 0; i < 3; i++)
				PutWord(&data, words.Number32());
			PutWord(&data, Variety(words.Word()));
			PutWord(&data, words.Number32());
			PutField(&data, words.Text(), sizeof(version_info::short_info));
			PutField(&data, words.Text(), sizeof(version_info::long_info));
		} else if (kind == "strings") {
			while (words.NextIsText()) {
				std::string text = words.Text();
				data.insert(data.end(), text.begin(), text.end());
				data.push_back(0);
			}
		} else if (kind == "icon") {
			const uint32_t width = words.Number32();
			const uint32_t height = words.Number32();
			Icon(width, height, &data);
		} else {
			throw ParseError{"unknown kind of value: " + kind};
		}
		fEntries.push_back(std::move(entry));
	}

	void Icon(uint32_t width, uint32_t height, std::vector<uint8>* data)
	{
		if (width == 0 || height == 0 || width > 256 || height > 256)
			throw ParseError{"an icon is 1 to 256 pixels wide and high"};
		for (uint32_t row = 0; row < height; row++) {
			std::string line;
			if (!NextLine(&line))
				throw ParseError{"the icon ends after " + std::to_string(row) + " rows"};
			size_t start = line.find_first_not_of(" \t");
			std::string pixels = start == std::string::npos ? std::string() : line.substr(start);
			if (pixels.size() != width)
				throw ParseError{"an icon row has " + std::to_string(pixels.size()) + " characters, not " +
				                 std::to_string(width)};
			for (char c : pixels) {
				auto found = fColours.find(c);
				if (found == fColours.end())
					throw ParseError{std::string("no colour for the character '") + c + "'"};
				data->push_back(found->second);
			}
		}
	}

	std::istream& fIn;
	int fLineNumber = 0;
	std::map<char, uint8> fColours;
	std::vector<resource_entry> fEntries;
};

} // namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: rescomp DEFINITION BLOB\n");
		return 2;
	}
	std::ifstream in(argv[1]);
	if (!in) {
		std::fprintf(stderr, "rescomp: cannot read %s\n", argv[1]);
		return 1;
	}
	Compiler compiler(in);
	std::vector<resource_entry> entries;
	try {
		entries = compiler.Run();
	} catch (const ParseError& error) {
		std::fprintf(stderr, "%s:%d: %s\n", argv[1], compiler.Line(), error.message.c_str());
		return 1;
	}
	std::vector<uint8> blob;
	if (flatten_resource_blob(entries, &blob) != B_OK) {
		std::fprintf(stderr, "rescomp: %s: the resources do not fit in a blob\n", argv[1]);
		return 1;
	}
	// Written beside the target and renamed over it, so that a failed run leaves no half blob
	// for the build to link.
	std::string temporary = std::string(argv[2]) + ".tmp";
	{
		std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
		out.close();
		if (!out) {
			std::fprintf(stderr, "rescomp: cannot write %s\n", temporary.c_str());
			std::remove(temporary.c_str());
			return 1;
		}
	}
	if (std::rename(temporary.c_str(), argv[2]) != 0) {
		std::fprintf(stderr, "rescomp: cannot write %s\n", argv[2]);
		std::remove(temporary.c_str());
		return 1;
	}
	return 0;
}
