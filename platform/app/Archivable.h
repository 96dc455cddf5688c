// Objects that can be stored in a message and rebuilt from it.
#pragma once

#include <SupportDefs.h>

class BMessage;

class BArchivable {
public:
	BArchivable();
	// Rebuilds the base part from an archive; the base keeps nothing of it.
	explicit BArchivable(BMessage* archive);
	virtual ~BArchivable();

	// Adds the string field "class" with the name of the object's most derived class, then
	// B_OK; B_BAD_VALUE for a null `into`. Subclasses add their own fields after calling it.
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	// The base cannot be rebuilt on its own: null. Each archivable class has its own.
	static BArchivable* Instantiate(BMessage* archive);
};

// A class's rebuilding function: returns a new object that the caller owns, or null.
typedef BArchivable* (*instantiation_func)(BMessage* archive);

// True when the archive's "class" field holds `className` among its values.
bool validate_instantiation(BMessage* archive, const char* className);
