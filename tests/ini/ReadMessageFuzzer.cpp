// Feeds arbitrary key texts to every form of ReadMessage. The first byte chooses how the rest
// becomes the key's text: taken as the text itself, or stored as the bytes of a data block so
// that the message reader sees them directly. A message that reads must store and read back
// to the same bytes.
#include <BIniFile.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string Flat(const BMessage& message)
{
	std::string bytes(static_cast<size_t>(message.FlattenedSize()), '\0');
	if (message.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())) != B_OK)
		abort();
	return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	BIniFile file;
	const char* rest = reinterpret_cast<const char*>(data + 1);
	if (data[0] & 1)
		file.WriteData("S", "k", rest, static_cast<uint32_t>(size - 1));
	else
		file.WriteString("S", "k", std::string(rest, size - 1).c_str());

	BMessage fallback('dflt');
	BMessage message('prev');
	file.ReadMessage("S", "k", message, fallback);
	BMessage kept('prev');
	file.ReadMessage("S", "k", kept);
	std::unique_ptr<BMessage> made(file.ReadMessage("S", "k", nullptr));
	std::unique_ptr<BMessage> copy(file.ReadMessage("S", "k", &fallback));

	if (made != nullptr) {
		const std::string bytes = Flat(*made);
		if (Flat(message) != bytes || Flat(kept) != bytes || Flat(*copy) != bytes)
			abort();
		if (!file.WriteMessage("S", "again", *made))
			abort();
		std::unique_ptr<BMessage> again(file.ReadMessage("S", "again", nullptr));
		if (again == nullptr || Flat(*again) != bytes)
			abort();
	} else if (message.what != 'dflt' || kept.what != 'prev' || copy == nullptr || copy->what != 'dflt') {
		abort();
	}
	return 0;
}
