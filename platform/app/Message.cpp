/*
 * Stores a message's named fields as byte strings and gives typed access to them. The Add, Find,
 * Replace and Has calls turn their argument into bytes, a type code and an index, then go through
 * AddData, FindValue or ReplaceValue, where names, types, indexes and sizes are checked. A nested
 * message is kept as flattened bytes and is rebuilt when it is found or printed. The field list is
 * the state these calls share, and a field keeps the type and layout that its first value gave it.
 * Nothing here takes a lock, so callers must keep two threads from changing one message at once.
 */
#include <Message.h>

#include <AppDefs.h>
#include <MessageField.h>
#include <ReplySlot.h>
#include <String.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

using BPrivate::FindTypeInfo;
using BPrivate::TypeInfo;
using BPrivate::ValueKind;

namespace {

// Applied when a value is added. Lookups skip it, because a name that could not be added is simply
// not found. The null test must come before strlen.
bool ValidName(const char* name)
{
	if (name == nullptr)
		return false;
	size_t length = std::strlen(name);
	return length > 0 && length <= BPrivate::kMaxNameLength;
}

// The wildcard works on the wanted side alone: a search for B_ANY_TYPE accepts a field of whatever
// type, while a search for a definite type needs an exact match.
bool Matches(type_code wanted, type_code type)
{
	return wanted == B_ANY_TYPE || wanted == type;
}

} // namespace

BMessage::BMessage() : what(0) {}

BMessage::BMessage(uint32 what) : what(what) {}

// Leaves the delivery members at their defaults. If the reply slot were copied too, destroying the
// copy could answer a sender whose message is still being handled.
BMessage::BMessage(const BMessage& other) : what(other.what), fFields(other.fFields) {}

// Takes over the content and leaves the reply slot alone, so a delivered message that is assigned
// to still answers its own sender when it is destroyed.
BMessage& BMessage::operator=(const BMessage& other)
{
	if (this != &other) {
		what = other.what;
		fFields = other.fFields;
	}
	return *this;
}

// The B_NO_REPLY message built here is a temporary with no reply slot of its own, so destroying it
// does not answer again. Messages made by hand or by copying skip the answer for the same reason.
BMessage::~BMessage()
{
	// The handler is done with the message and said nothing: answer for it.
	if (fReplySlot != nullptr && !fReplied)
		fReplySlot->Answer(BMessage(B_NO_REPLY));
}

// A linear search, so the cost grows with the number of fields. The pointer returned points into
// the vector and dangles once a field is added or removed. A null name counts as not found.
BMessage::Field* BMessage::FindField(const char* name)
{
	if (name == nullptr)
		return nullptr;
	for (Field& field : fFields) {
		if (field.name == name)
			return &field;
	}
	return nullptr;
}

const BMessage::Field* BMessage::FindField(const char* name) const
{
	// Casting const away is sound here because the search changes nothing, and the result becomes
	// const again on return.
	return const_cast<BMessage*>(this)->FindField(name);
}

// Both outputs are optional and stay untouched on failure. A null name gives B_NAME_NOT_FOUND
// here, whereas the Find calls give B_BAD_VALUE.
status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	const Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (typeFound != nullptr)
		*typeFound = field->type;
	if (countFound != nullptr)
		*countFound = static_cast<int32>(field->values.size());
	return B_OK;
}

// Reports the layout chosen when the field was created, not whether its values happen to have
// equal sizes. Two strings of the same length still give false.
status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
	const Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (typeFound != nullptr)
		*typeFound = field->type;
	if (fixedSize != nullptr)
		*fixedSize = field->fixedSize;
	return B_OK;
}

status_t BMessage::GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
                           int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	int32 seen = 0;
	for (const Field& field : fFields) {
		if (!Matches(type, field.type))
			continue;
		// Counts matching fields until `index` of them have been passed. With fields int32,
		// string, int32 and a search for int32 at index 1, the first field raises `seen` to 1, the
		// string is skipped above, and the third field is the result.
		if (seen++ < index)
			continue;
		if (nameFound != nullptr)
			*nameFound = field.name.c_str();
		if (typeFound != nullptr)
			*typeFound = field.type;
		if (countFound != nullptr)
			*countFound = static_cast<int32>(field.values.size());
		return B_OK;
	}
	// Tells a type that no field has from an index past the last match. An empty message therefore
	// gives B_BAD_TYPE, even for B_ANY_TYPE.
	return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(type_code type, int32 index, char** nameFound, type_code* typeFound,
                           int32* countFound) const
{
	const char* name = nullptr;
	status_t status = GetInfo(type, index, &name, typeFound, countFound);
	// The cast serves callers that declare a plain char*. The text is still the field's own name,
	// and writing to it would change what lookups compare against.
	if (status == B_OK && nameFound != nullptr)
		*nameFound = const_cast<char*>(name);
	return status;
}

// Counts fields, not values: one name holding three int32 values adds 1.
int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const Field& field : fFields) {
		if (Matches(type, field.type))
			count++;
	}
	return count;
}

bool BMessage::IsEmpty() const
{
	return fFields.empty();
}

// The reply slot is not touched, so a waiting sender can still be answered after the fields have
// gone.
status_t BMessage::MakeEmpty()
{
	fFields.clear();
	return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	for (auto it = fFields.begin(); it != fFields.end(); ++it) {
		// The comparison is finished before the erase, so `name` may point at the field's own
		// name, as handed out by GetInfo. That pointer dangles afterwards.
		if (it->name == name) {
			fFields.erase(it);
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (index < 0 || static_cast<size_t>(index) >= field->values.size())
		return B_BAD_INDEX;
	// Later values move down by one. After removing index 0 of three values, the old index 1 is
	// found at 0, so a loop that removes several values should run from the end.
	field->values.erase(field->values.begin() + index);
	// Keeps the rule that a field has at least one value. AddData and ReplaceValue call
	// values.front() without a test and depend on it.
	if (field->values.empty())
		return RemoveName(name);
	return B_OK;
}

// Appends one value, creating the field when the name is new. All checks run before the message is
// changed, so a rejected value leaves neither a changed field nor an empty one behind.
status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                           bool fixedSize, int32 /*count*/)
{
	if (!ValidName(name) || numBytes < 0 || (data == nullptr && numBytes > 0))
		return B_BAD_VALUE;
	const TypeInfo* info = FindTypeInfo(type);
	if (info == nullptr)
		return B_BAD_TYPE;
	const char* bytes = static_cast<const char*>(data);
	size_t size = static_cast<size_t>(numBytes);
	// Whatever error the check reports, the caller sees B_BAD_VALUE. `bytes` may be null here, but
	// then `size` is 0.
	if (BPrivate::CheckValue(*info, bytes, size, 0) != B_OK)
		return B_BAD_VALUE;

	Field* field = FindField(name);
	if (field != nullptr) {
		// One name holds one type. Adding a string under a name that already holds an int32 fails
		// instead of replacing it.
		if (field->type != type)
			return B_BAD_TYPE;
		// The first value sets the size for a fixed-size field. After an 8-byte opaque value added
		// with `fixedSize` true, a 4-byte one is refused. The `fixedSize` argument of later calls
		// has no effect.
		if (field->fixedSize && field->values.front().size() != size)
			return B_BAD_VALUE;
	} else {
		bool fixed;
		// Numbers are fixed whatever the caller asks. Opaque data follows the hint, except that an
		// empty value needs the variable layout, since the fixed one requires a value size of at
		// least 1. Other kinds, such as strings and nested messages, vary in length.
		switch (info->kind) {
		case ValueKind::kNumber:
			fixed = true;
			break;
		case ValueKind::kOpaque:
			fixed = fixedSize && size > 0;
			break;
		default:
			fixed = false;
			break;
		}
		fFields.push_back(Field{name, type, fixed, {}});
		// Taken after the push_back, which may move the whole vector.
		field = &fFields.back();
	}
	// A std::string must not be built from a null pointer, so an empty value with null data uses
	// "" instead. Passing the size keeps NUL bytes inside the data.
	field->values.emplace_back(bytes != nullptr ? bytes : "", size);
	return B_OK;
}

status_t BMessage::AddString(const char* name, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// The closing NUL is stored with the text, so "abc" takes 4 bytes. FindString relies on it
	// when it hands out the stored bytes as a C string.
	return AddData(name, B_STRING_TYPE, string, static_cast<ssize_t>(std::strlen(string) + 1), false);
}

// The length is measured again with strlen, so text after an embedded NUL is not stored.
status_t BMessage::AddString(const char* name, const BString& string)
{
	return AddString(name, string.String());
}

// Defines one Add method per numeric type. The type code must belong to a type as wide as `Type`,
// because sizeof(value) is passed on as the value's size.
#define NP_ADD_FIXED(Name, Type, Code)                                                                       \
	status_t BMessage::Add##Name(const char* name, Type value)                                               \
	{                                                                                                        \
		return AddData(name, Code, &value, sizeof(value));                                                   \
	}

NP_ADD_FIXED(Int8, int8, B_INT8_TYPE)
NP_ADD_FIXED(UInt8, uint8, B_UINT8_TYPE)
NP_ADD_FIXED(Int16, int16, B_INT16_TYPE)
NP_ADD_FIXED(UInt16, uint16, B_UINT16_TYPE)
NP_ADD_FIXED(Int32, int32, B_INT32_TYPE)
NP_ADD_FIXED(UInt32, uint32, B_UINT32_TYPE)
NP_ADD_FIXED(Int64, int64, B_INT64_TYPE)
NP_ADD_FIXED(UInt64, uint64, B_UINT64_TYPE)
NP_ADD_FIXED(Float, float, B_FLOAT_TYPE)
NP_ADD_FIXED(Double, double, B_DOUBLE_TYPE)

#undef NP_ADD_FIXED

status_t BMessage::AddBool(const char* name, bool value)
{
	// Stored as one byte holding 0 or 1, so the stored form does not depend on the size of bool.
	// FindBool reads the same byte back.
	uint8 byte = value ? 1 : 0;
	return AddData(name, B_BOOL_TYPE, &byte, sizeof(byte));
}

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
	// Widened to 64 bits, so a pointer value has the same size on 32-bit and 64-bit builds. The
	// address alone is stored: the message neither owns nor keeps alive what it points to.
	uint64 value = reinterpret_cast<uintptr_t>(pointer);
	return AddData(name, B_POINTER_TYPE, &value, sizeof(value));
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// The nested message is flattened in full before this one changes, so the stored value is a
	// snapshot. Later changes to `message` do not reach it, and a message may even be added to
	// itself.
	ssize_t size = message->FlattenedSize();
	std::string flat(static_cast<size_t>(size), '\0');
	status_t status = message->Flatten(flat.data(), size);
	if (status != B_OK)
		return status;
	return AddData(name, B_MESSAGE_TYPE, flat.data(), size, false);
}

// The lookup behind the Find and Has calls. The checks run in the order name, type, index, which
// decides the error when several things are wrong. Both outputs may be null, and they are written
// on success alone.
status_t BMessage::FindValue(const char* name, type_code type, int32 index, const void** data,
                             ssize_t* numBytes) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	const Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (!Matches(type, field->type))
		return B_BAD_TYPE;
	if (index < 0 || static_cast<size_t>(index) >= field->values.size())
		return B_BAD_INDEX;
	const std::string& value = field->values[static_cast<size_t>(index)];
	if (data != nullptr)
		*data = value.data();
	if (numBytes != nullptr)
		*numBytes = static_cast<ssize_t>(value.size());
	return B_OK;
}

// Copies a value of known size out of the message. The lookup comes before the null test, so a
// missing field gives B_NAME_NOT_FOUND even when `value` is null.
status_t BMessage::FindFixed(const char* name, type_code type, int32 index, void* value, size_t size) const
{
	const void* data = nullptr;
	ssize_t numBytes = 0;
	status_t status = FindValue(name, type, index, &data, &numBytes);
	if (status != B_OK)
		return status;
	if (value == nullptr)
		return B_BAD_VALUE;
	if (static_cast<size_t>(numBytes) != size)
		return B_BAD_DATA;
	// memcpy is used because the bytes of a std::string need not be aligned for a type such as
	// double.
	std::memcpy(value, data, size);
	return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* numBytes) const
{
	// The data pointer is required here, but `numBytes` may be null when the caller already knows
	// the size.
	if (data == nullptr)
		return B_BAD_VALUE;
	return FindValue(name, type, index, data, numBytes);
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const void* data = nullptr;
	status_t status = FindValue(name, B_STRING_TYPE, index, &data, nullptr);
	// Hands out the stored bytes without copying, and leaves `*string` unchanged on failure.
	if (status == B_OK)
		*string = static_cast<const char*>(data);
	return status;
}

status_t BMessage::FindString(const char* name, BString* string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, BString* string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const char* text = nullptr;
	status_t status = FindString(name, index, &text);
	if (status == B_OK)
		string->SetTo(text);
	// The BString gets the text for itself, so it stays usable after the message has gone, unlike
	// the pointer from the const char* form.
	return status;
}

// Defines two Find methods per numeric type, where the one without an index reads value 0. Types
// must match exactly: FindInt32 on an int64 field gives B_BAD_TYPE and converts nothing.
#define NP_FIND_FIXED(Name, Type, Code)                                                                      \
	status_t BMessage::Find##Name(const char* name, Type* value) const                                       \
	{                                                                                                        \
		return FindFixed(name, Code, 0, value, sizeof(Type));                                                \
	}                                                                                                        \
	status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const                          \
	{                                                                                                        \
		return FindFixed(name, Code, index, value, sizeof(Type));                                            \
	}

NP_FIND_FIXED(Int8, int8, B_INT8_TYPE)
NP_FIND_FIXED(UInt8, uint8, B_UINT8_TYPE)
NP_FIND_FIXED(Int16, int16, B_INT16_TYPE)
NP_FIND_FIXED(UInt16, uint16, B_UINT16_TYPE)
NP_FIND_FIXED(Int32, int32, B_INT32_TYPE)
NP_FIND_FIXED(UInt32, uint32, B_UINT32_TYPE)
NP_FIND_FIXED(Int64, int64, B_INT64_TYPE)
NP_FIND_FIXED(UInt64, uint64, B_UINT64_TYPE)
NP_FIND_FIXED(Float, float, B_FLOAT_TYPE)
NP_FIND_FIXED(Double, double, B_DOUBLE_TYPE)

#undef NP_FIND_FIXED

status_t BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	uint8 byte = 0;
	status_t status = FindFixed(name, B_BOOL_TYPE, index, &byte, sizeof(byte));
	// Any byte other than 0 reads as true. On failure `*value` is left alone, so a caller may set
	// a default beforehand.
	if (status == B_OK)
		*value = byte != 0;
	return status;
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
	return FindPointer(name, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
	uint64 value = 0;
	status_t status = FindFixed(name, B_POINTER_TYPE, index, &value, sizeof(value));
	// Narrows the stored 64 bits to the width of a pointer in this build, reversing AddPointer.
	if (status == B_OK)
		*pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
	return status;
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	const void* data = nullptr;
	ssize_t size = 0;
	status_t status = FindValue(name, B_MESSAGE_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// Each call rebuilds the nested message from its bytes, so the caller gets an independent copy
	// and changing it does not change the stored one. An error from Unflatten is passed on.
	return message->Unflatten(static_cast<const char*>(data), size);
}

// Overwrites one existing value; it neither creates a field nor appends to one. As in AddData, the
// checks come first, so a failed call leaves the old value in place.
status_t BMessage::ReplaceValue(const char* name, type_code type, int32 index, const void* data,
                                ssize_t numBytes)
{
	if (name == nullptr || numBytes < 0 || (data == nullptr && numBytes > 0))
		return B_BAD_VALUE;
	Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	// Compared exactly, without the wildcard that the Find calls accept: the new bytes must be
	// checked against one definite type.
	if (field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || static_cast<size_t>(index) >= field->values.size())
		return B_BAD_INDEX;
	const TypeInfo* info = FindTypeInfo(type);
	size_t size = static_cast<size_t>(numBytes);
	if (info == nullptr || BPrivate::CheckValue(*info, static_cast<const char*>(data), size, 0) != B_OK)
		return B_BAD_VALUE;
	// The size is fixed even for a field with a single value, because that old value is the one
	// compared. To change the size, remove the field and add it again, which moves it to the end.
	if (field->fixedSize && field->values.front().size() != size)
		return B_BAD_VALUE;
	field->values[static_cast<size_t>(index)].assign(data != nullptr ? static_cast<const char*>(data) : "",
	                                                 size);
	return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
	return ReplaceValue(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
                               ssize_t numBytes)
{
	return ReplaceValue(name, type, index, data, numBytes);
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// Counts the closing NUL, as AddString does. The new string may be longer or shorter than the
	// old one, because string fields have no fixed size.
	return ReplaceValue(name, B_STRING_TYPE, index, string, static_cast<ssize_t>(std::strlen(string) + 1));
}

status_t BMessage::ReplaceString(const char* name, const BString& string)
{
	return ReplaceString(name, 0, string.String());
}

status_t BMessage::ReplaceString(const char* name, int32 index, const BString& string)
{
	return ReplaceString(name, index, string.String());
}

// Mirrors the Find macro: one form for value 0 and one for a chosen index. The type must be that
// of the existing field, so ReplaceInt32 does not turn an int64 field into an int32 one.
#define NP_REPLACE_FIXED(Name, Type, Code)                                                                   \
	status_t BMessage::Replace##Name(const char* name, Type value)                                           \
	{                                                                                                        \
		return ReplaceValue(name, Code, 0, &value, sizeof(value));                                           \
	}                                                                                                        \
	status_t BMessage::Replace##Name(const char* name, int32 index, Type value)                              \
	{                                                                                                        \
		return ReplaceValue(name, Code, index, &value, sizeof(value));                                       \
	}

NP_REPLACE_FIXED(Int8, int8, B_INT8_TYPE)
NP_REPLACE_FIXED(UInt8, uint8, B_UINT8_TYPE)
NP_REPLACE_FIXED(Int16, int16, B_INT16_TYPE)
NP_REPLACE_FIXED(UInt16, uint16, B_UINT16_TYPE)
NP_REPLACE_FIXED(Int32, int32, B_INT32_TYPE)
NP_REPLACE_FIXED(UInt32, uint32, B_UINT32_TYPE)
NP_REPLACE_FIXED(Int64, int64, B_INT64_TYPE)
NP_REPLACE_FIXED(UInt64, uint64, B_UINT64_TYPE)
NP_REPLACE_FIXED(Float, float, B_FLOAT_TYPE)
NP_REPLACE_FIXED(Double, double, B_DOUBLE_TYPE)

#undef NP_REPLACE_FIXED

status_t BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	// The same one-byte form as AddBool, which keeps the value size equal to that of the field's
	// other values.
	uint8 byte = value ? 1 : 0;
	return ReplaceValue(name, B_BOOL_TYPE, index, &byte, sizeof(byte));
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
	return ReplacePointer(name, 0, pointer);
}

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
	uint64 value = reinterpret_cast<uintptr_t>(pointer);
	return ReplaceValue(name, B_POINTER_TYPE, index, &value, sizeof(value));
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// Flattened into a separate buffer first, so the field stays as it was if flattening fails,
	// and `message` may be the message that holds the field.
	ssize_t size = message->FlattenedSize();
	std::string flat(static_cast<size_t>(size), '\0');
	status_t status = message->Flatten(flat.data(), size);
	if (status != B_OK)
		return status;
	return ReplaceValue(name, B_MESSAGE_TYPE, index, flat.data(), size);
}

// Asks for neither data nor size, so nothing is copied. A null name, a wrong type and an index out
// of range all give false. The Has calls below fix the type and share this behaviour.
bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
	return FindValue(name, type, index, nullptr, nullptr) == B_OK;
}

bool BMessage::HasString(const char* name, int32 index) const
{
	return HasData(name, B_STRING_TYPE, index);
}

bool BMessage::HasInt32(const char* name, int32 index) const
{
	return HasData(name, B_INT32_TYPE, index);
}

bool BMessage::HasInt64(const char* name, int32 index) const
{
	return HasData(name, B_INT64_TYPE, index);
}

bool BMessage::HasBool(const char* name, int32 index) const
{
	return HasData(name, B_BOOL_TYPE, index);
}

bool BMessage::HasFloat(const char* name, int32 index) const
{
	return HasData(name, B_FLOAT_TYPE, index);
}

bool BMessage::HasDouble(const char* name, int32 index) const
{
	return HasData(name, B_DOUBLE_TYPE, index);
}

bool BMessage::HasPointer(const char* name, int32 index) const
{
	return HasData(name, B_POINTER_TYPE, index);
}

bool BMessage::HasMessage(const char* name, int32 index) const
{
	return HasData(name, B_MESSAGE_TYPE, index);
}

namespace {

// Shows a code as four characters when all its bytes are printable, otherwise in hex: 0x41424344
// becomes 'ABCD', while 0x00000001 stays 0x00000001. The longer form takes 10 characters and a
// NUL, which fits the buffer.
std::string CodeText(uint32 code)
{
	char text[16];
	bool printable = true;
	for (int shift = 24; shift >= 0; shift -= 8) {
		// The mask keeps the argument within 0 to 255, as isprint requires.
		if (!std::isprint(static_cast<int>((code >> shift) & 0xFF)))
			printable = false;
	}
	if (printable) {
		std::snprintf(text, sizeof(text), "'%c%c%c%c'", static_cast<char>(code >> 24),
		              static_cast<char>(code >> 16), static_cast<char>(code >> 8), static_cast<char>(code));
	} else {
		std::snprintf(text, sizeof(text), "0x%08" PRIx32, code);
	}
	return text;
}

template <typename T> T ValueAs(const std::string& value)
{
	T result{};
	// Copies no more than the value holds. A shorter value leaves the remaining bytes of `result`
	// zero instead of reading past its end.
	std::memcpy(&result, value.data(), sizeof(T) <= value.size() ? sizeof(T) : value.size());
	return result;
}

// Declared ahead because PrintValue and PrintMessage call each other for nested messages.
void PrintMessage(const BMessage& message, int depth);

void PrintValue(type_code type, const std::string& value, int depth)
{
	switch (type) {
	case B_STRING_TYPE:
	case B_MIME_STRING_TYPE:
		// The size includes the closing NUL, so "abc" is shown with 4 bytes.
		std::printf("string(\"%s\", %zu bytes)\n", value.c_str(), value.size());
		break;
	case B_BOOL_TYPE:
		std::printf("bool(%s)\n", value[0] != 0 ? "true" : "false");
		break;
	case B_INT8_TYPE:
		std::printf("int8(%d)\n", ValueAs<int8>(value));
		break;
	case B_UINT8_TYPE:
	case B_CHAR_TYPE:
		std::printf("uint8(%u)\n", ValueAs<uint8>(value));
		break;
	case B_INT16_TYPE:
		std::printf("int16(%d)\n", ValueAs<int16>(value));
		break;
	case B_UINT16_TYPE:
		std::printf("uint16(%u)\n", ValueAs<uint16>(value));
		break;
	case B_INT32_TYPE:
		std::printf("int32(%" PRId32 ")\n", ValueAs<int32>(value));
		break;
	case B_UINT32_TYPE:
		std::printf("uint32(%" PRIu32 ")\n", ValueAs<uint32>(value));
		break;
	case B_INT64_TYPE:
		std::printf("int64(%" PRId64 ")\n", ValueAs<int64>(value));
		break;
	case B_UINT64_TYPE:
		std::printf("uint64(%" PRIu64 ")\n", ValueAs<uint64>(value));
		break;
	case B_FLOAT_TYPE:
		std::printf("float(%g)\n", static_cast<double>(ValueAs<float>(value)));
		break;
	case B_DOUBLE_TYPE:
		std::printf("double(%g)\n", ValueAs<double>(value));
		break;
	case B_POINTER_TYPE:
		std::printf("pointer(0x%" PRIx64 ")\n", ValueAs<uint64>(value));
		break;
	case B_MESSAGE_TYPE: {
		// The stored bytes are unflattened to be printed. If that fails, a line with the size
		// stands in for the content and the dump goes on.
		BMessage nested;
		if (nested.Unflatten(value.data(), static_cast<ssize_t>(value.size())) == B_OK)
			PrintMessage(nested, depth);
		else
			std::printf("message(unreadable, %zu bytes)\n", value.size());
		break;
	}
	// Types without a case of their own, raw data among them, show their code and size but not
	// their bytes.
	default:
		std::printf("%s(%zu bytes)\n", CodeText(type).c_str(), value.size());
		break;
	}
}

void PrintMessage(const BMessage& message, int depth)
{
	std::printf("BMessage(%s) {\n", CodeText(message.what).c_str());
	const char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	// Walks the fields by index until GetInfo fails, which is the normal end of the loop. GetInfo
	// counts from the start each time, so the cost grows with the square of the field count.
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 j = 0; j < count; j++) {
			const void* data = nullptr;
			ssize_t size = 0;
			// The result is not tested, because name, type and count have just come from the same
			// unchanged message.
			message.FindData(name, type, j, &data, &size);
			// Padding an empty string to a width prints that many spaces. At depth 0 fields are
			// indented by 4. A nested message is printed at depth 1, so its fields are indented by
			// 8 and its closing brace by 4, in line with the field that holds it.
			std::printf("%*s%s", (depth + 1) * 4, "", name);
			if (count > 1)
				std::printf("[%" PRId32 "]", j);
			std::printf(" = ");
			PrintValue(type, std::string(static_cast<const char*>(data), static_cast<size_t>(size)),
			           depth + 1);
		}
	}
	std::printf("%*s}\n", depth * 4, "");
}

} // namespace

void BMessage::PrintToStream() const
{
	PrintMessage(*this, 0);
	// Pushes the dump out at once, so it is not held back in the buffer if the program stops soon
	// after.
	std::fflush(stdout);
}
