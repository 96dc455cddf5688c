// Reading the resources that a file carries in its resource section (ResourceBlob.h).
#pragma once

#include <Entry.h>
#include <ResourceBlob.h>
#include <SupportDefs.h>

#include <vector>

class BPositionIO;

// A read-only copy of a file's resources, taken by SetTo; the file is not kept open.
class BResources {
public:
	BResources() = default;
	BResources(const BResources&) = delete;
	BResources& operator=(const BResources&) = delete;

	// Reads the resources of the file at `path`, named by `ref`, or in `file` (kept by the
	// caller, read only during the call). An ELF file without a resource section has no
	// resources and gives B_OK. Errors as find_elf_section and unflatten_resource_blob give
	// them, plus B_ENTRY_NOT_FOUND or B_PERMISSION_DENIED when the file cannot be opened. A
	// failed SetTo leaves no resources.
	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(BPositionIO* file);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	int32 CountResources() const { return int32(fEntries.size()); }
	// The resource at `index` (0 up to CountResources); any out-pointer may be null. `*name`
	// stays valid until the next SetTo or Unset. False for an index out of range.
	bool GetResourceInfo(int32 index, type_code* type, int32* id, const char** name, size_t* length) const;
	bool HasResource(type_code type, int32 id) const { return Find(type, id) != nullptr; }
	bool HasResource(type_code type, const char* name) const { return Find(type, name) != nullptr; }

	// The bytes of a resource, owned by this object and valid until the next SetTo or Unset;
	// null when there is none (then `*length` is 0). `length` may be null. A resource of no
	// bytes gives a non-null pointer and a length of 0.
	const void* LoadResource(type_code type, int32 id, size_t* length) const;
	const void* LoadResource(type_code type, const char* name, size_t* length) const;

private:
	const resource_entry* Find(type_code type, int32 id) const;
	const resource_entry* Find(type_code type, const char* name) const;
	static const void* Bytes(const resource_entry* entry, size_t* length);

	std::vector<resource_entry> fEntries;
	status_t fStatus = B_NO_INIT;
};
