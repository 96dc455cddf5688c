// Outside input for the resource readers: the bytes are read as a whole file (ELF headers, the
// section table, the resource section and its blob) and, separately, as a bare blob.
#include <DataIO.h>
#include <ElfSection.h>
#include <ResourceBlob.h>
#include <Resources.h>

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const uint8_t kNothing = 0;
	const uint8_t* bytes = data != nullptr ? data : &kNothing;
	{
		BMemoryIO io(bytes, size);
		off_t offset = 0;
		size_t length = 0;
		if (find_elf_section(&io, B_RESOURCE_SECTION_NAME, &offset, &length) == B_OK &&
		    (offset < 0 || uint64_t(offset) > size || length > size - uint64_t(offset)))
			__builtin_trap();
	}
	{
		BMemoryIO io(bytes, size);
		BResources resources;
		if (resources.SetTo(&io) == B_OK) {
			for (int32 i = 0; i < resources.CountResources(); i++) {
				type_code type = 0;
				int32 id = 0;
				size_t length = 0;
				resources.GetResourceInfo(i, &type, &id, nullptr, &length);
				if (resources.LoadResource(type, id, nullptr) == nullptr)
					__builtin_trap();
			}
		}
	}
	std::vector<resource_entry> entries;
	if (unflatten_resource_blob(bytes, size, &entries) == B_OK) {
		std::vector<uint8> again;
		if (flatten_resource_blob(entries, &again) != B_OK || again.size() != size ||
		    !std::equal(again.begin(), again.end(), bytes))
			__builtin_trap();
	}
	return 0;
}
