// Entries of the file system: entry_ref names a file, BEntry looks at what is there.
#pragma once

#include <SupportDefs.h>

#include <string>

// A reference to a file by its location. Our file system cannot open a folder by its inode, so a
// reference carries the absolute path of its entry; `device` and `directory` name the folder that
// holds it (as stat reports them, -1 in an empty reference) and `name` is the entry's leaf name.
// The reference owns `name`, which stays valid until the reference changes or is destroyed. The
// entry need not exist.
struct entry_ref {
	entry_ref() = default;
	entry_ref(const entry_ref& other);
	entry_ref& operator=(const entry_ref& other);
	~entry_ref();

	// Points the reference at an absolute path ("." and ".." parts and repeated slashes are
	// folded away; links are not followed). B_BAD_VALUE for a null, empty or relative path, which
	// leaves the reference empty. A null argument to set_name as well.
	status_t set_path(const char* path);
	// Replaces the leaf name, keeping the folder. B_BAD_VALUE for a null or empty name, a name
	// holding "/", or an empty reference.
	status_t set_name(const char* name);
	// The absolute path, or null for an empty reference. Valid until the reference changes.
	const char* path() const { return fPath.empty() ? nullptr : fPath.c_str(); }
	bool is_empty() const { return fPath.empty(); }
	void unset();

	// Two references are equal when they name the same path.
	bool operator==(const entry_ref& other) const { return fPath == other.fPath; }
	bool operator!=(const entry_ref& other) const { return !(*this == other); }

	dev_t device = -1;
	ino_t directory = -1;
	char* name = nullptr;

private:
	std::string fPath;
};

// Fills `ref` for `path` (made absolute against the working folder when relative). B_OK, or
// B_BAD_VALUE for a null or empty path.
status_t get_ref_for_path(const char* path, entry_ref* ref);

// What is found at an entry. Holds the entry's path, not the file: nothing stays open.
class BEntry {
public:
	BEntry() = default;
	explicit BEntry(const entry_ref* ref) { SetTo(ref); }
	explicit BEntry(const char* path) { SetTo(path); }

	// B_OK whether or not the entry exists; B_BAD_VALUE for a null or empty reference or path.
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const char* path);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	bool Exists() const;
	bool IsFile() const;
	bool IsDirectory() const;
	// B_NO_INIT before a successful SetTo.
	status_t GetRef(entry_ref* ref) const;
	// The absolute path, or null before a successful SetTo; valid until the entry changes.
	const char* Path() const { return fStatus == B_OK ? fRef.path() : nullptr; }

private:
	entry_ref fRef;
	status_t fStatus = B_NO_INIT;
};
