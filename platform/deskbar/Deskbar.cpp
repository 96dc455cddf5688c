#include "Deskbar.h"

#include <Message.h>
#include <SoundHost.h>

#include "DeskbarProtocol.h"

using namespace BPrivate;

namespace {

// The host's verdict, or the link's error when there was no verdict.
status_t Ask(const BMessage& request, BMessage* reply)
{
	status_t status = send_deskbar_request(request, reply);
	if (status != B_OK)
		return status;
	int32 verdict = B_BAD_DATA;
	if (reply->FindInt32(kDeskbarStatusField, &verdict) != B_OK)
		return B_BAD_DATA;
	return verdict;
}

status_t Ask(const BMessage& request)
{
	BMessage reply;
	return Ask(request, &reply);
}

} // namespace

bool BDeskbar::IsRunning() const
{
	return Ask(BMessage(kDeskbarCountItems)) == B_OK;
}

status_t BDeskbar::AddItem(entry_ref* addOn, int32* id)
{
	if (addOn == nullptr)
		return B_BAD_VALUE;
	BMessage request(kDeskbarAddItem);
	// An empty reference still goes to the host, which refuses it: the caller learns the same
	// answer as for any other file that is not there.
	request.AddString(kDeskbarPathField, addOn->path() != nullptr ? addOn->path() : "");
	// Sound events are the desktop session's, kept by its host: the events this program
	// registered travel with its item. Only its own: the list that the user's other programs
	// left need not come along with every item, and a long one would have the request refused.
	for (const std::string& event : SoundHost::OwnEvents())
		request.AddString(kDeskbarBeepEventField, event.c_str());
	BMessage reply;
	status_t status = Ask(request, &reply);
	if (status == B_OK && id != nullptr && reply.FindInt32(kDeskbarIdField, id) != B_OK)
		return B_BAD_DATA;
	return status;
}

status_t BDeskbar::RemoveItem(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	BMessage request(kDeskbarRemoveItem);
	request.AddString(kDeskbarNameField, name);
	return Ask(request);
}

status_t BDeskbar::RemoveItem(int32 id)
{
	BMessage request(kDeskbarRemoveItem);
	request.AddInt32(kDeskbarIdField, id);
	return Ask(request);
}

bool BDeskbar::HasItem(const char* name) const
{
	if (name == nullptr)
		return false;
	BMessage request(kDeskbarHasItem);
	request.AddString(kDeskbarNameField, name);
	return Ask(request) == B_OK;
}

bool BDeskbar::HasItem(int32 id) const
{
	BMessage request(kDeskbarHasItem);
	request.AddInt32(kDeskbarIdField, id);
	return Ask(request) == B_OK;
}

int32 BDeskbar::CountItems() const
{
	BMessage reply;
	if (Ask(BMessage(kDeskbarCountItems), &reply) != B_OK)
		return 0;
	int32 count = 0;
	reply.FindInt32(kDeskbarCountField, &count);
	return count;
}
