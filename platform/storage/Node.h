// A file system node: the file an entry names, opened for reading what it holds.
#pragma once

#include <Entry.h>
#include <SupportDefs.h>

class BNode {
public:
	BNode() = default;
	// Opens the file that `ref` names. InitCheck tells the result.
	explicit BNode(const entry_ref* ref) { SetTo(ref); }
	explicit BNode(const char* path) { SetTo(path); }
	virtual ~BNode();
	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;

	// B_OK; B_BAD_VALUE for a null or empty reference; B_ENTRY_NOT_FOUND when nothing is there;
	// B_PERMISSION_DENIED or B_FILE_ERROR when it cannot be opened for reading.
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const char* path);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	// The node's open descriptor (owned by the node, valid until it changes or is destroyed) and
	// the path it was opened by; -1 and null when not initialised.
	int FileDescriptor() const { return fFd; }
	const char* Path() const { return fStatus == B_OK ? fRef.path() : nullptr; }

private:
	entry_ref fRef;
	int fFd = -1;
	status_t fStatus = B_NO_INIT;
};
