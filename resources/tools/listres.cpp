// Prints the resources that files carry: for each its type, id, name and size, then a readable
// value for texts, versions and launch flags, and icons drawn as rows of characters.
//
//   listres FILE...
//
// Exits with 0 when every file could be read (a file without resources included), else 1.
#include <AppResources.h>
#include <GraphicsDefs.h>
#include <Resources.h>
#include <Roster.h>
#include <TypeConstants.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// The highest byte comes first, so 0x4d494d45 reads 'MIME'. One unprintable byte turns the whole
// code into hexadecimal.
std::string TypeName(type_code type)
{
	char text[7] = {'\'', char(type >> 24), char(type >> 16), char(type >> 8), char(type), '\'', '\0'};
	for (int i = 1; i <= 4; i++) {
		// The cast matters: isprint is undefined for the negative values a signed char can hold.
		if (!std::isprint(static_cast<unsigned char>(text[i]))) {
			char hex[16];
			std::snprintf(hex, sizeof(hex), "0x%08x", type);
			return hex;
		}
	}
	return text;
}

// Escapes quotes, backslashes and control bytes so that a value stays on one line. Bytes from 0x80
// up pass unchanged, which keeps UTF-8 text readable.
std::string Quote(const char* data, size_t length)
{
	std::string out = "\"";
	for (size_t i = 0; i < length; i++) {
		unsigned char c = static_cast<unsigned char>(data[i]);
		if (c == '"' || c == '\\') {
			out += '\\';
			out += char(c);
		} else if (c < 0x20 || c == 0x7f) {
			char hex[8];
			std::snprintf(hex, sizeof(hex), "\\x%02x", c);
			out += hex;
		} else {
			out += char(c);
		}
	}
	return out + "\"";
}

// Builds the number byte by byte, so it is little-endian on any host and the data needs no
// alignment: 01 02 00 00 gives 513.
uint32 Word(const uint8* bytes)
{
	return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
}

std::string Flags(uint32 flags)
{
	static const char* const kLaunch[] = {"single launch", "multiple launch", "exclusive launch", "launch 3"};
	// The launch mode is one number within the mask, so it picks a name, while the flags below are
	// tested bit by bit.
	std::string text = kLaunch[flags & B_LAUNCH_MASK];
	if (flags & B_BACKGROUND_APP)
		text += ", background app";
	if (flags & B_ARGV_ONLY)
		text += ", argv only";
	if (flags & ~uint32(B_LAUNCH_MASK | B_BACKGROUND_APP | B_ARGV_ONLY))
		text += ", other bits";
	char hex[16];
	std::snprintf(hex, sizeof(hex), " (0x%08x)", flags);
	return text + hex;
}

// Reads five words at offsets 0 to 16, then a short text of 64 bytes at 20 and a long one of 256
// at 84. The caller must have checked the length, as nothing here does.
std::string Version(const uint8* bytes)
{
	static const char* const kVarieties[] = {"development", "alpha",         "beta",
	                                         "gamma",       "golden master", "final"};
	const uint32 variety = Word(bytes + 12);
	char head[128];
	std::snprintf(head, sizeof(head), "%u.%u.%u %s, internal %u", Word(bytes), Word(bytes + 4),
	              Word(bytes + 8), variety < 6 ? kVarieties[variety] : "unknown variety", Word(bytes + 16));
	const char* shortInfo = reinterpret_cast<const char*>(bytes + 20);
	const char* longInfo = shortInfo + 64;
	// strnlen stops at the end of each field even when the text fills it without a NUL.
	return std::string(head) + ", short " + Quote(shortInfo, strnlen(shortInfo, 64)) + ", long " +
	       Quote(longInfo, strnlen(longInfo, 256));
}

std::string Strings(const char* data, size_t length)
{
	if (length == 0)
		return "(none)";
	std::string text;
	size_t at = 0;
	while (at < length) {
		size_t size = strnlen(data + at, length - at);
		if (!text.empty())
			text += ", ";
		text += Quote(data + at, size);
		// Steps over the text and its NUL: for a, NUL, b, NUL the starts are 0 and 2, and 4 ends
		// the loop. A last text without a NUL ends at length.
		at += size + 1;
	}
	return text;
}

// Each colour index gets a character of its own, the transparent index always '.'.
void PrintIcon(const uint8* pixels, size_t edge)
{
	// No character may appear twice, and '.' must stay out. The letters o and x stand near the
	// front and are therefore left out of the alphabet.
	static const char kCharacters[] =
	        "#@%*+=o:x&$abcdefghijklmnpqrstuvwyzABCDEFGHIJKLMNPQRSTUVWXYZ0123456789";
	std::map<uint8, char> legend;
	for (size_t i = 0; i < edge * edge; i++) {
		// Characters go out in order of first appearance; once they run out, further colours share
		// '?'. The right side is evaluated before legend[...] inserts, so the first colour gets
		// index 0.
		if (pixels[i] != B_TRANSPARENT_MAGIC_CMAP8 && !legend.count(pixels[i]))
			legend[pixels[i]] = legend.size() < sizeof(kCharacters) - 1 ? kCharacters[legend.size()] : '?';
	}
	for (size_t row = 0; row < edge; row++) {
		std::string line = "    ";
		for (size_t column = 0; column < edge; column++) {
			uint8 index = pixels[row * edge + column];
			line += index == B_TRANSPARENT_MAGIC_CMAP8 ? '.' : legend[index];
		}
		std::printf("%s\n", line.c_str());
	}
	std::printf("    . = %u (transparent)\n", unsigned(B_TRANSPARENT_MAGIC_CMAP8));
	for (const auto& [index, character] : legend)
		std::printf("    %c = %u\n", character, unsigned(index));
}

// Prints the common heading, then a value only if both type and length fit. A resource of a known
// type but an unexpected size gets just the heading, which keeps the fixed-size readers within the
// data.
void PrintResource(type_code type, int32 id, const char* name, const void* data, size_t length)
{
	const char* text = static_cast<const char*>(data);
	const uint8* bytes = static_cast<const uint8*>(data);
	std::printf("%s %d %s %zu bytes", TypeName(type).c_str(), id, Quote(name, std::strlen(name)).c_str(),
	            length);
	// An edge of 0 marks a type that is no icon; otherwise the data must hold edge * edge bytes,
	// 256 or 1024.
	size_t edge = type == B_MINI_ICON_TYPE ? 16 : type == B_LARGE_ICON_TYPE ? 32 : 0;
	if ((type == B_MIME_STRING_TYPE || type == B_STRING_TYPE) && length > 0) {
		std::printf(": %s\n", Quote(text, strnlen(text, length)).c_str());
	} else if (type == B_APP_FLAGS_TYPE && length == 4) {
		std::printf(": %s\n", Flags(Word(bytes)).c_str());
	} else if (type == B_VERSION_INFO_TYPE && length == sizeof(version_info)) {
		std::printf(": %s\n", Version(bytes).c_str());
	} else if (type == B_MIME_LIST_TYPE) {
		std::printf(": %s\n", Strings(text, length).c_str());
	} else if (edge != 0 && length == edge * edge) {
		std::printf(": %zu by %zu icon\n", edge, edge);
		PrintIcon(bytes, edge);
	} else {
		std::printf("\n");
	}
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 2) {
		std::fprintf(stderr, "usage: listres FILE...\n");
		// Wrong usage has its own exit code, distinct from the 1 for a file that failed.
		return 2;
	}
	int result = 0;
	for (int i = 1; i < argc; i++) {
		if (argc > 2)
			std::printf("%s:\n", argv[i]);
		BResources resources;
		status_t status = resources.SetTo(argv[i]);
		if (status != B_OK) {
			std::fprintf(stderr, "listres: %s: %s\n", argv[i],
			             status == B_BAD_TYPE            ? "not an ELF file"
			             : status == B_ENTRY_NOT_FOUND   ? "no such file"
			             : status == B_PERMISSION_DENIED ? "permission denied"
			                                             : "damaged resources or file");
			// The failure is remembered while the remaining files are still listed; a later
			// success does not reset it.
			result = 1;
			continue;
		}
		if (resources.CountResources() == 0)
			std::printf("no resources\n");
		for (int32 index = 0; index < resources.CountResources(); index++) {
			type_code type = 0;
			int32 id = 0;
			const char* name = nullptr;
			size_t length = 0;
			resources.GetResourceInfo(index, &type, &id, &name, &length);
			PrintResource(type, id, name, resources.LoadResource(type, id, nullptr), length);
		}
	}
	return result;
}
