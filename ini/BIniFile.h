// An INI document that also keeps whole messages as values: a message is flattened and stored
// as the data-block text of one key, and read back by unflattening those bytes.
#pragma once

#include <IniFile.h>
#include <Message.h>

// Adds no data and no virtual operation: a BIniFile is an IniFile in size and layout. Loading,
// storing and every other value kind are IniFile's. The caller keeps its messages.
class BIniFile : public IniFile {
public:
	BIniFile() = default;

	// Stores the message's flattened bytes as the key's text, creating a missing section and key.
	// False, with the document unchanged, when the message cannot be flattened. Throws
	// IniFile::EInsufficientMemory when a buffer or the text cannot be allocated.
	bool WriteMessage(const char* section, const char* key, const BMessage& message);

	// Each form reads the key's bytes and unflattens them. When no stored message can be read
	// (missing section or key, a text that does not decode to a whole flattened message) it
	// falls back as stated; `message` is assigned once, after the stored message was read whole.

	// `message` becomes the stored message, or a copy of `defaultMessage`. Returns `message`.
	BMessage& ReadMessage(const char* section, const char* key, BMessage& message,
	                      const BMessage& defaultMessage) const;
	// `message` becomes the stored message, or is left as it was. Returns `message`.
	BMessage& ReadMessage(const char* section, const char* key, BMessage& message) const;
	// A new message that the caller owns and deletes: the stored message, or a copy of
	// `*defaultMessage`, or null when nothing can be read and `defaultMessage` is null. Throws
	// IniFile::EInsufficientMemory when the message cannot be created.
	BMessage* ReadMessage(const char* section, const char* key, const BMessage* defaultMessage) const;
};
