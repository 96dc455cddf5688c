// A message: a command code and named fields, each holding one or more values of one type.
//
// Fields keep the order in which their names were first added. A field never has zero values:
// removing its last value removes the field. Names are 1 to 255 bytes without a NUL.
//
// Results: B_OK; B_NAME_NOT_FOUND when no field has the name; B_BAD_TYPE when the field holds
// another type; B_BAD_INDEX when the field has fewer values; B_BAD_VALUE for a bad argument
// (null name, a value size that does not suit the type, a string value without its NUL).
//
// A pointer that a Find call hands out points into the message: it stays valid until that field
// is changed or removed, or the message is assigned, emptied or destroyed.
//
// Flattened form, version 1. Every integer is little-endian.
//
//   offset size  header
//        0    4  magic: the bytes 'N' 'P' 'M' 'F'
//        4    2  version: 1
//        6    2  flags: 0 (anything else is rejected)
//        8    4  what
//       12    4  total size in bytes, this header included
//       16    4  field count
//   then each field, in order:
//             4  type code
//             1  layout: 1 when every value has one fixed size, 0 when each has its own
//             1  name length N, 1 to 255
//             N  name, without a NUL
//             4  value count C, at least 1
//     layout 1:  4  value size S, at least 1; then C * S bytes of values
//     layout 0:  C times: 4 value size, then that many bytes
//
// Values of the numeric types (bool, int8 to uint64, float, double, pointer, point, rect,
// colour) use layout 1 with the type's own size, each number little-endian; pointers are 64-bit.
// Strings use layout 0 and end with their single NUL; a nested message uses layout 0 and is
// itself a flattened message whose total size is its value size. Raw and the other opaque types
// may use either layout. No two fields share a name. Messages nest at most 64 levels deep:
// AddMessage refuses deeper nesting with B_BAD_VALUE, and Unflatten rejects it.
#pragma once

#include <OS.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

#include <memory>
#include <vector>

class BDataIO;
class BHandler;
class BString;

namespace BPrivate {
struct ReplySlot;
class Delivery;
class Flattening;
} // namespace BPrivate

class BMessage {
public:
	uint32 what;

	BMessage();
	explicit BMessage(uint32 what);
	// Copies the code and every field; the copy is undelivered and owes no reply.
	BMessage(const BMessage& other);
	// Replaces the code and every field; the delivery state of this message (whether a sender
	// waits for its reply) stays as it was.
	BMessage& operator=(const BMessage& other);
	// A delivered message whose synchronous sender still waits answers B_NO_REPLY here.
	virtual ~BMessage();

	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
	// The index-th field of type `type` (B_ANY_TYPE: of any type), in field order. The name
	// points into the message (see above); do not write through it.
	status_t GetInfo(type_code type, int32 index, char** nameFound, type_code* typeFound,
	                 int32* countFound = nullptr) const;
	status_t GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
	                 int32* countFound = nullptr) const;
	// Fields of `type`, or of any type for B_ANY_TYPE.
	int32 CountNames(type_code type) const;
	bool IsEmpty() const;
	// Removes every field; keeps `what`.
	status_t MakeEmpty();
	status_t RemoveName(const char* name);
	status_t RemoveData(const char* name, int32 index = 0);
	// A readable dump on standard output.
	void PrintToStream() const;

	// `numBytes` bytes of type `type`. `fixedSize` and `count` are hints for the field's
	// layout; types with a size of their own ignore them.
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	                 bool fixedSize = true, int32 count = 1);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, const BString& string);
	status_t AddInt8(const char* name, int8 value);
	status_t AddUInt8(const char* name, uint8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddUInt16(const char* name, uint16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddUInt32(const char* name, uint32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddUInt64(const char* name, uint64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddPointer(const char* name, const void* pointer);
	// Stores a copy of `message`.
	status_t AddMessage(const char* name, const BMessage* message);

	// B_ANY_TYPE finds a value of any type.
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, int32 index, const void** data,
	                  ssize_t* numBytes) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, BString* string) const;
	status_t FindString(const char* name, int32 index, BString* string) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindUInt8(const char* name, uint8* value) const;
	status_t FindUInt8(const char* name, int32 index, uint8* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindUInt16(const char* name, uint16* value) const;
	status_t FindUInt16(const char* name, int32 index, uint16* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindUInt32(const char* name, uint32* value) const;
	status_t FindUInt32(const char* name, int32 index, uint32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindUInt64(const char* name, uint64* value) const;
	status_t FindUInt64(const char* name, int32 index, uint64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindPointer(const char* name, int32 index, void** pointer) const;
	// Replaces `*message` with the stored one.
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;

	// The first value (or the index-th) of an existing field, which keeps its place.
	status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
	status_t ReplaceData(const char* name, type_code type, int32 index, const void* data, ssize_t numBytes);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplaceString(const char* name, const BString& string);
	status_t ReplaceString(const char* name, int32 index, const BString& string);
	status_t ReplaceInt8(const char* name, int8 value);
	status_t ReplaceInt8(const char* name, int32 index, int8 value);
	status_t ReplaceUInt8(const char* name, uint8 value);
	status_t ReplaceUInt8(const char* name, int32 index, uint8 value);
	status_t ReplaceInt16(const char* name, int16 value);
	status_t ReplaceInt16(const char* name, int32 index, int16 value);
	status_t ReplaceUInt16(const char* name, uint16 value);
	status_t ReplaceUInt16(const char* name, int32 index, uint16 value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceUInt32(const char* name, uint32 value);
	status_t ReplaceUInt32(const char* name, int32 index, uint32 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceInt64(const char* name, int32 index, int64 value);
	status_t ReplaceUInt64(const char* name, uint64 value);
	status_t ReplaceUInt64(const char* name, int32 index, uint64 value);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceFloat(const char* name, int32 index, float value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplaceDouble(const char* name, int32 index, double value);
	status_t ReplacePointer(const char* name, const void* pointer);
	status_t ReplacePointer(const char* name, int32 index, const void* pointer);
	status_t ReplaceMessage(const char* name, const BMessage* message);
	status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);

	bool HasData(const char* name, type_code type, int32 index = 0) const;
	bool HasString(const char* name, int32 index = 0) const;
	bool HasInt32(const char* name, int32 index = 0) const;
	bool HasInt64(const char* name, int32 index = 0) const;
	bool HasBool(const char* name, int32 index = 0) const;
	bool HasFloat(const char* name, int32 index = 0) const;
	bool HasDouble(const char* name, int32 index = 0) const;
	bool HasPointer(const char* name, int32 index = 0) const;
	bool HasMessage(const char* name, int32 index = 0) const;

	// The exact number of bytes that Flatten writes.
	ssize_t FlattenedSize() const;
	// B_BAD_VALUE when `size` is smaller than FlattenedSize(); nothing is written then.
	status_t Flatten(char* buffer, ssize_t size) const;
	// Writes the flattened form; `size`, when given, receives the count of bytes written.
	status_t Flatten(BDataIO* stream, ssize_t* size = nullptr) const;
	// Reads a whole flattened message and replaces this message's code and fields with it.
	// On any failure the message stays exactly as it was and the result is an error:
	// B_NOT_A_MESSAGE for a wrong magic or version, B_BAD_TYPE for an unknown type code,
	// B_BAD_DATA for anything else that is not a well-formed message.
	//
	// The sized form is the one for untrusted bytes: `size` must equal the message's total
	// size, so trailing bytes are rejected. The unsized form trusts `buffer` to hold the
	// whole message its header announces. The stream form reads exactly the announced
	// bytes and leaves whatever follows in the stream for the next reader; it allocates
	// only as the bytes arrive, so a header that lies about the size costs nothing.
	status_t Unflatten(const char* buffer, ssize_t size);
	status_t Unflatten(const char* buffer);
	status_t Unflatten(BDataIO* stream);

	// Replying. A message that a looper delivered knows its sender: a synchronous sender that
	// waits, or an asynchronous one that named a handler for replies. The first reply goes
	// there; a second one is B_DUPLICATE_REPLY, and a message without a sender to answer is
	// B_BAD_REPLY. The reply is copied. A synchronous sender that gave up waiting makes a
	// reply B_BAD_PORT_ID. Nothing here waits for a reply to a reply: `replyToReply` is set
	// to B_NO_REPLY once the reply has gone.
	status_t SendReply(BMessage* reply, BHandler* replyTo = nullptr, bigtime_t timeout = B_INFINITE_TIMEOUT);
	status_t SendReply(BMessage* reply, BMessage* replyToReply, bigtime_t sendTimeout = B_INFINITE_TIMEOUT,
	                   bigtime_t replyTimeout = B_INFINITE_TIMEOUT);
	status_t SendReply(uint32 command, BHandler* replyTo = nullptr);
	status_t SendReply(uint32 command, BMessage* replyToReply);
	status_t SendReply(BMessage* reply, std::nullptr_t)
	{
		return SendReply(reply, static_cast<BHandler*>(nullptr));
	}
	status_t SendReply(uint32 command, std::nullptr_t)
	{
		return SendReply(command, static_cast<BHandler*>(nullptr));
	}

	// True while a synchronous sender waits and no reply has gone yet.
	bool IsSourceWaiting() const;
	// True when a looper delivered this message (it came through a queue).
	bool WasDelivered() const;
	// True for a message that was sent as a reply.
	bool IsReply() const;

private:
	friend class BPrivate::Delivery;
	friend class BPrivate::Flattening;
	struct Field;

	Field* FindField(const char* name);
	const Field* FindField(const char* name) const;
	status_t FindValue(const char* name, type_code type, int32 index, const void** data,
	                   ssize_t* numBytes) const;
	status_t FindFixed(const char* name, type_code type, int32 index, void* value, size_t size) const;
	status_t ReplaceValue(const char* name, type_code type, int32 index, const void* data, ssize_t numBytes);

	std::vector<Field> fFields;

	// Delivery state: set when a looper takes the message, never copied with the content.
	std::shared_ptr<BPrivate::ReplySlot> fReplySlot;
	int32 fReplyLooper = -1;
	int32 fReplyHandler = -1;
	bool fDelivered = false;
	bool fIsReply = false;
	bool fReplied = false;
};
