/*
 * Keeps one record per sound event in fUnseen and tells it to the notification server with Notify.
 * Sounded and Newest change a record and call Send; OnNotified stores the id that the server
 * answers, so that the next Send replaces that notification. While a record's call is under way,
 * changes only mark it as grown, and the answer sends them together. Seen and an invoked default
 * action erase records; a closed notification loses just its id. The NameWatch tells whose signals
 * count and, through ServerChanged, has the capabilities asked anew.
 */
#include "Notifier.h"

#include "PeerArguments.h"

namespace DeskbarHost {

namespace {

constexpr const char* kServer = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kAppName = "Deskbar";
constexpr const char* kDefaultAction = "default";
// The server decides how long a notification stays.
constexpr int32 kServerExpiry = -1;
constexpr int32 kImageScale = 3;

// Adds one entry to the hints that Send has open: the key, then a variant around a struct. The
// first failure stops all later steps and is returned.
int AppendImage(sd_bus_message* m, const IconPicture& picture)
{
	std::vector<uint8> rgba = RgbaBytes(picture);
	int r = sd_bus_message_open_container(m, 'e', "sv");
	if (r >= 0)
		r = sd_bus_message_append(m, "s", "image-data");
	if (r >= 0)
		r = sd_bus_message_open_container(m, 'v', "(iiibiiay)");
	if (r >= 0)
		r = sd_bus_message_open_container(m, 'r', "iiibiiay");
	// After the size come the bytes per row, alpha present, 8 bits a sample and 4 samples a pixel.
	// Rows have no padding: a picture 48 wide gives 192 bytes a row.
	if (r >= 0)
		r = sd_bus_message_append(m, "iiibii", picture.width, picture.height, picture.width * 4, 1, 8, 4);
	if (r >= 0)
		r = sd_bus_message_append_array(m, 'y', rgba.data(), rgba.size());
	// Struct, variant and dictionary entry, closed from the inside out.
	for (int i = 0; i < 3 && r >= 0; i++)
		r = sd_bus_message_close_container(m);
	return r;
}

std::string Match(const char* member)
{
	return std::string("type='signal',path='") + kPath + "',interface='" + kServer + "',member='" + member +
	       "'";
}

} // namespace

// Looks at each character of the input once, so that the ampersand of an entity just added is not
// escaped again.
std::string EscapeBodyMarkup(const std::string& text)
{
	std::string escaped;
	for (char c : text) {
		if (c == '&')
			escaped += "&amp;";
		else if (c == '<')
			escaped += "&lt;";
		else if (c == '>')
			escaped += "&gt;";
		else
			escaped += c;
	}
	return escaped;
}

Notifier::Notifier(sd_bus* bus, std::function<void(const std::set<int32>& items)> acknowledged,
                   std::function<void(const std::string&)> complain)
    : fBus(bus), fAcknowledged(std::move(acknowledged)), fComplain(std::move(complain))
{
}

bool Notifier::Start(std::string* error)
{
	sd_bus_slot* slot = nullptr;
	int r = sd_bus_add_match_async(fBus, &slot, Match("ActionInvoked").c_str(), OnAction, nullptr, this);
	if (r < 0) {
		*error = BusErrorText(nullptr, r);
		return false;
	}
	fActionMatch.reset(slot);
	r = sd_bus_add_match_async(fBus, &slot, Match("NotificationClosed").c_str(), OnClosed, nullptr, this);
	if (r < 0) {
		*error = BusErrorText(nullptr, r);
		return false;
	}
	fClosedMatch.reset(slot);
	fServer = std::make_unique<NameWatch>(fBus, kServer,
	                                      [this](const std::string& owner) { ServerChanged(owner); });
	return fServer->Start(error);
}

// A new owner may be another server, so what the last one could do is forgotten and a query still
// under way to it is dropped. If the new query cannot be sent, the guesses stay.
void Notifier::ServerChanged(const std::string& owner)
{
	fCapabilities.reset();
	fPlaysSound = false;
	fBodyMarkup = true;
	if (owner.empty())
		return;
	sd_bus_message* call = nullptr;
	int r = sd_bus_message_new_method_call(fBus, &call, kServer, kPath, kServer, "GetCapabilities");
	MessageHandle owned(call);
	sd_bus_slot* slot = nullptr;
	if (r >= 0)
		r = sd_bus_call_async(fBus, &slot, call, OnCapabilities, this, kCallTimeout);
	if (r >= 0)
		fCapabilities.reset(slot);
}

int Notifier::OnCapabilities(sd_bus_message* reply, void* self, sd_bus_error*)
{
	Notifier* notifier = static_cast<Notifier*>(self);
	notifier->fCapabilities.reset();
	static const NameSet known = {"body-markup", "sound"};
	NameChoice capabilities;
	if (sd_bus_message_is_method_error(reply, nullptr))
		return 0;
	// A list longer than any server's is read no further; what came before it still counts. An
	// answer that is no list leaves the guesses as they were.
	if (ReadNames(reply, known, kMostNames, &capabilities, nullptr) < 0 && capabilities.all)
		return 0;
	// An empty list leaves `all` true, which elsewhere means every name. Here it means a server
	// without capabilities, so it must count as neither.
	notifier->fPlaysSound = !capabilities.all && capabilities.Includes("sound");
	notifier->fBodyMarkup = !capabilities.all && capabilities.Includes("body-markup");
	return 0;
}

void Notifier::Sounded(const Sound& sound)
{
	// Makes the record at the event's first unseen sound and finds it again at later ones.
	Unseen& unseen = fUnseen[sound.event];
	unseen.notifier = this;
	unseen.event = sound.event;
	unseen.count++;
	if (sound.item >= 0)
		unseen.items.insert(sound.item);
	// Follows the latest sound even when it is empty, while image and newest below keep their last
	// known value.
	unseen.soundId = sound.soundId;
	if (!sound.image.Empty())
		unseen.image = sound.image;
	if (!sound.newest.empty())
		unseen.newest = sound.newest;
	// The id to replace is known only from the answer, so a second call now would open a second
	// notification. Three quick sounds send "1 new", and once that is answered, "3 new".
	if (unseen.call != nullptr) {
		unseen.grown = true;
		return;
	}
	Send(unseen);
}

void Notifier::Newest(int32 item, const std::string& name)
{
	for (auto& [event, unseen] : fUnseen) {
		if (unseen.items.count(item) == 0 || unseen.newest == name)
			continue;
		unseen.newest = name;
		if (unseen.call != nullptr)
			unseen.grown = true;
		else
			Send(unseen);
	}
}

// An event's record goes whole, with its count, even when other items sounded it too.
void Notifier::Seen(int32 item)
{
	for (auto i = fUnseen.begin(); i != fUnseen.end();) {
		// A call still under way goes with its slot: its answer is not waited for.
		if (i->second.items.count(item) != 0)
			i = fUnseen.erase(i);
		else
			i++;
	}
}

// Builds the whole message from the record every time, so a call that failed or was skipped loses
// nothing: the next one tells the full count.
void Notifier::Send(Unseen& unseen)
{
	std::string body = std::to_string(unseen.count) + " new";
	if (!unseen.newest.empty())
		body += "\n" + unseen.newest;
	if (fBodyMarkup)
		body = EscapeBodyMarkup(body);
	sd_bus_message* call = nullptr;
	int r = sd_bus_message_new_method_call(fBus, &call, kServer, kPath, kServer, "Notify");
	MessageHandle owned(call);
	// `shown` is the id to replace; 0 asks for a new notification. The empty string is the icon's
	// name, as the picture goes into the hints.
	if (r >= 0)
		r = sd_bus_message_append(call, "susss", kAppName, unseen.shown, "", unseen.event.c_str(),
		                          body.c_str());
	// Actions are pairs of key and label; the 2 counts strings, not pairs.
	if (r >= 0)
		r = sd_bus_message_append(call, "as", 2, kDefaultAction, "Show");
	if (r >= 0)
		r = sd_bus_message_open_container(call, 'a', "{sv}");
	if (r >= 0 && !unseen.image.Empty())
		r = AppendImage(call, Enlarge(unseen.image, kImageScale));
	if (r >= 0 && fPlaysSound) {
		// The server plays the sound, and the host does not: an event without a sound must say so,
		// or the server plays its own.
		if (unseen.soundId.empty())
			r = sd_bus_message_append(call, "{sv}", "suppress-sound", "b", 1);
		else
			r = sd_bus_message_append(call, "{sv}", "sound-name", "s", unseen.soundId.c_str());
	}
	if (r >= 0)
		r = sd_bus_message_close_container(call);
	if (r >= 0)
		r = sd_bus_message_append(call, "i", kServerExpiry);
	sd_bus_slot* slot = nullptr;
	// The answer's handler gets the record itself. The record owns the slot, so erasing it cancels
	// the call and the handler cannot run on a record that is gone.
	if (r >= 0)
		r = sd_bus_call_async(fBus, &slot, call, OnNotified, &unseen, kCallTimeout);
	if (r < 0) {
		Complain("cannot send a desktop notification: " + BusErrorText(nullptr, r));
		return;
	}
	unseen.call.reset(slot);
	// The message just sent tells everything up to now.
	unseen.grown = false;
}

int Notifier::OnNotified(sd_bus_message* reply, void* data, sd_bus_error*)
{
	Unseen& unseen = *static_cast<Unseen*>(data);
	Notifier* notifier = unseen.notifier;
	// Released before the answer is looked at, so that after a failure too the next sound sends
	// again and does not wait for a call that is over.
	unseen.call.reset();
	if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
		notifier->Complain("no desktop notifications: " + BusErrorText(error, 0));
		return 0;
	}
	uint32 id = 0;
	if (sd_bus_message_read(reply, "u", &id) < 0) {
		const char* signature = sd_bus_message_get_signature(reply, 1);
		std::string answer = signature == nullptr || *signature == '\0'
		                             ? std::string("nothing")
		                             : "a \"" + std::string(signature) + "\"";
		notifier->Complain("no desktop notifications: the notification server answered " + answer +
		                   " instead of an id");
		return 0;
	}
	unseen.shown = id;
	if (unseen.grown)
		notifier->Send(unseen);
	return 0;
}

// An id of 0 finds nothing, since records that are unanswered or closed hold 0 themselves.
Notifier::Unseen* Notifier::Shown(uint32 id)
{
	for (auto& [event, unseen] : fUnseen) {
		if (id != 0 && unseen.shown == id)
			return &unseen;
	}
	return nullptr;
}

int Notifier::OnAction(sd_bus_message* signal, void* self, sd_bus_error*)
{
	Notifier* notifier = static_cast<Notifier*>(self);
	// Only the server's own word counts.
	const char* sender = sd_bus_message_get_sender(signal);
	// Owner() is the unique name, as is a signal's sender. Until the watch has its first answer it
	// is empty, and signals are ignored.
	if (sender == nullptr || notifier->fServer == nullptr || notifier->fServer->Owner() != sender)
		return 0;
	uint32 id = 0;
	const char* action = nullptr;
	if (sd_bus_message_read(signal, "us", &id, &action) < 0 || std::string(action) != kDefaultAction)
		return 0;
	Unseen* unseen = notifier->Shown(id);
	if (unseen == nullptr)
		return 0;
	// Copied, because the erase below destroys the record and its set.
	std::set<int32> items = unseen->items;
	// Seen: the next sound opens a notification of its own.
	notifier->fUnseen.erase(unseen->event);
	// The record is already gone here, so a Seen that the callback leads to finds nothing left of
	// this event.
	notifier->fAcknowledged(items);
	return 0;
}

// Count and items stay in the record: after a closed "12 new", the next sound opens "13 new" under
// a new id.
int Notifier::OnClosed(sd_bus_message* signal, void* self, sd_bus_error*)
{
	Notifier* notifier = static_cast<Notifier*>(self);
	const char* sender = sd_bus_message_get_sender(signal);
	if (sender == nullptr || notifier->fServer == nullptr || notifier->fServer->Owner() != sender)
		return 0;
	uint32 id = 0;
	uint32 reason = 0;
	if (sd_bus_message_read(signal, "uu", &id, &reason) < 0)
		return 0;
	// Closed by the person or by its time: the news is still not seen, but what comes next opens
	// a new notification, which tells all of it.
	if (Unseen* unseen = notifier->Shown(id))
		unseen->shown = 0;
	return 0;
}

void Notifier::Complain(const std::string& text)
{
	if (fComplained)
		return;
	// Set first, so that later failures stay silent for this object's whole life.
	fComplained = true;
	fComplain(text);
}

} // namespace DeskbarHost
