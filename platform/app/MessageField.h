// Inside the application kit: how a message keeps its fields, and what each type code allows.
#pragma once

#include <Message.h>

#include <string>
#include <vector>

struct BMessage::Field {
	std::string name;
	type_code type = 0;
	// Every value has the same size (layout 1 of the flattened form).
	bool fixedSize = false;
	// Values in host byte order; a string value holds its terminating NUL.
	std::vector<std::string> values;
};

namespace BPrivate {

enum class ValueKind {
	kNumber,  // a size of its own, made of elements of `elementSize` bytes
	kString,  // NUL-terminated, no NUL inside
	kMessage, // a flattened message
	kOpaque,  // any bytes, either layout
};

struct TypeInfo {
	type_code type;
	ValueKind kind;
	size_t size;
	size_t elementSize;
};

// Null for a type code that no field may hold (unknown codes and B_ANY_TYPE).
const TypeInfo* FindTypeInfo(type_code type);

// Checks `size` bytes as a value of `info`'s type; B_OK or the error a flattened value gets.
status_t CheckValue(const TypeInfo& info, const char* data, size_t size, int depth);

class Flattening {
public:
	// Checks a whole flattened message of exactly `size` bytes. With `into` given, the message
	// replaces `into`'s code and fields, which stay as they were on failure. `depth` counts the
	// messages this one is nested in.
	static status_t Parse(const char* data, size_t size, int depth, BMessage* into);
};

inline status_t ParseFlattened(const char* data, size_t size, int depth, BMessage* into)
{
	return Flattening::Parse(data, size, depth, into);
}

constexpr size_t kFlatHeaderSize = 20;
constexpr int kMaxNesting = 64;
constexpr size_t kMaxNameLength = 255;

} // namespace BPrivate
