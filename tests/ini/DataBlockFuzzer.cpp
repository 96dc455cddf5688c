// Decodes arbitrary key texts as data blocks through both reads, and checks that any bytes
// written as a block read back unchanged.
#include <IniFile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	IniFile document;
	const std::string text(reinterpret_cast<const char*>(data), size);
	document.WriteString("S", "text", text.c_str());
	const size_t length = std::strlen(text.c_str());

	void* decoded = nullptr;
	const uint32_t count = document.ReadData("S", "text", &decoded);
	if (count > 3 * (length / 4) || (count > 0 && decoded == nullptr))
		std::abort();

	// A buffer of each size up to a little past the block's, with a guard after it.
	for (uint32_t room = 0; room <= count + 4 && room < 64; room++) {
		std::vector<uint8_t> buffer(room + 1, 0xa5);
		const uint32_t written = document.ReadData("S", "text", buffer.data(), room);
		if (written != std::min(count, room) || buffer[room] != 0xa5)
			std::abort();
		if (written > 0 && std::memcmp(buffer.data(), decoded, written) != 0)
			std::abort();
	}
	std::free(decoded);

	document.WriteData("S", "bytes", data, static_cast<uint32_t>(size));
	void* back = nullptr;
	if (document.ReadData("S", "bytes", &back) != size)
		std::abort();
	if (size > 0 && std::memcmp(back, data, size) != 0)
		std::abort();
	std::free(back);
	return 0;
}
