// Arbitrary bytes into every form of Unflatten. Whatever is accepted must flatten back to the very
// bytes it came from (the form has one spelling per message), and unflatten again to the same.
#include <DataIO.h>
#include <Message.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

void Check(bool condition)
{
	if (!condition)
		__builtin_trap();
}

std::string Flat(const BMessage& message)
{
	std::string bytes(static_cast<size_t>(message.FlattenedSize()), '\0');
	Check(message.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())) == B_OK);
	return bytes;
}

// Reads every value back, nested messages included.
void Walk(const BMessage& message)
{
	const char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		Check(count > 0);
		for (int32 j = 0; j < count; j++) {
			const void* data = nullptr;
			ssize_t size = -1;
			Check(message.FindData(name, type, j, &data, &size) == B_OK && size >= 0);
			if (type == B_MESSAGE_TYPE) {
				BMessage nested;
				Check(message.FindMessage(name, j, &nested) == B_OK);
				Walk(nested);
			}
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const char kNothing[1] = {0};
	const char* bytes = data != nullptr ? reinterpret_cast<const char*>(data) : kNothing;
	std::string input(bytes, size);

	BMessage sized('keep');
	status_t sizedStatus = sized.Unflatten(bytes, static_cast<ssize_t>(size));
	if (sizedStatus != B_OK)
		Check(sized.what == 'keep' && sized.IsEmpty());

	BMemoryIO stream(static_cast<const void*>(bytes), size);
	BMessage streamed;
	status_t streamStatus = streamed.Unflatten(&stream);

	if (sizedStatus == B_OK) {
		Check(Flat(sized) == input);
		Check(streamStatus == B_OK && stream.Position() == static_cast<off_t>(size));
		BMessage again;
		Check(again.Unflatten(input.data(), static_cast<ssize_t>(input.size())) == B_OK);
		Check(Flat(again) == input);
		Walk(again);

		// The unsized form trusts its buffer to hold the whole message, which holds here.
		BMessage unsized;
		Check(unsized.Unflatten(bytes) == B_OK && Flat(unsized) == input);
	}
	if (streamStatus == B_OK) {
		// The stream form read one message and left the rest: that prefix alone is a message.
		size_t used = static_cast<size_t>(stream.Position());
		Check(used <= size && Flat(streamed) == input.substr(0, used));
	}
	return 0;
}
