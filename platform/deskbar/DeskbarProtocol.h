// The requests that BDeskbar sends to the Deskbar host and the reply to each. Internal to the
// platform. Every request is one message; every reply is a kDeskbarReply message.
#pragma once

#include <SupportDefs.h>

#include <string>

class BMessage;

namespace BPrivate {

enum : uint32 {
	// "path" (string): the add-on's file; "beep_event" (strings): the sound events that the
	// asking program registered, which the host's Sounds preferences list from then on: at most
	// kDeskbarMaxBeepEvents of them, each a valid event name (Beep.h), or the request is refused
	// with B_NOT_ALLOWED before any is registered. Reply: "status", and "id" on success.
	kDeskbarAddItem = 'DBad',
	// "name" (string) or "id" (int32). Reply: "status".
	kDeskbarRemoveItem = 'DBrm',
	// "name" (string) or "id" (int32). Reply: "status", B_OK when the item is there.
	kDeskbarHasItem = 'DBhs',
	// No fields. Reply: "status" and "count" (int32).
	kDeskbarCountItems = 'DBct',
	kDeskbarReply = 'DBrp',
};

inline constexpr int32 kDeskbarMaxBeepEvents = 256;

inline constexpr char kDeskbarStatusField[] = "status";
inline constexpr char kDeskbarIdField[] = "id";
inline constexpr char kDeskbarNameField[] = "name";
inline constexpr char kDeskbarPathField[] = "path";
inline constexpr char kDeskbarCountField[] = "count";
inline constexpr char kDeskbarBeepEventField[] = "beep_event";

// A message as the bytes of one frame, and back. B_OK, or the message kit's error.
status_t flatten_deskbar_message(const BMessage& message, std::string* bytes);
status_t unflatten_deskbar_message(const std::string& bytes, BMessage* message);

// Sends `request` to the host of this user and waits, within kDeskbarRequestTimeout, for its
// reply. B_OK with *reply filled when the host answered (the reply's "status" is the host's
// verdict); otherwise the link's error (B_NAME_NOT_FOUND when no host runs, B_TIMED_OUT, ...).
status_t send_deskbar_request(const BMessage& request, BMessage* reply);

} // namespace BPrivate
