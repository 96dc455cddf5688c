/*
 * Serves the notification interface on a test's bus and keeps what arrives for the test to
 * inspect. The constructor puts an object at kPath and then takes kName; after that sd-bus hands
 * each Notify to OnNotify, which decodes it, stores it in fReceived under Lock(), calls Changed()
 * and only then replies. Received and WaitFor read that list, while Invoke and Dismiss send
 * signals back to the client. Check Serving() before relying on the server, as the constructor
 * reports a failure only there.
 */
#include "FakeNotificationServer.h"

namespace desktop_test {

namespace {
constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// Reads the a{sv} array entry by entry and returns the first negative result. sd-bus reads
// strictly in sequence, so each value has to be read or skipped whole before its entry can be
// left.
int ReadHints(sd_bus_message* call, Notification* notification)
{
	int r = sd_bus_message_enter_container(call, 'a', "{sv}");
	// Entering gives 0 at the end of the array, so the loop ends with r at 0 and the array can be
	// closed below.
	while (r >= 0 && (r = sd_bus_message_enter_container(call, 'e', "sv")) > 0) {
		const char* name = nullptr;
		r = sd_bus_message_read(call, "s", &name);
		if (r < 0)
			break;
		std::string hint = name;
		notification->hints.push_back(hint);
		if (hint == "sound-name") {
			const char* sound = nullptr;
			r = sd_bus_message_read(call, "v", "s", &sound);
			if (r >= 0)
				notification->soundName = sound;
		} else if (hint == "image-data") {
			// The picture is a struct inside a variant: two containers to enter and two to leave.
			// Width and height are kept, and the other five fields are skipped to bring the struct
			// to its end.
			r = sd_bus_message_enter_container(call, 'v', "(iiibiiay)");
			if (r >= 0)
				r = sd_bus_message_enter_container(call, 'r', "iiibiiay");
			if (r >= 0)
				r = sd_bus_message_read(call, "ii", &notification->imageWidth, &notification->imageHeight);
			if (r >= 0)
				r = sd_bus_message_skip(call, "ibiiay");
			if (r >= 0)
				r = sd_bus_message_exit_container(call);
			if (r >= 0)
				r = sd_bus_message_exit_container(call);
		} else {
			r = sd_bus_message_skip(call, "v");
		}
		if (r >= 0)
			r = sd_bus_message_exit_container(call);
	}
	return r < 0 ? r : sd_bus_message_exit_container(call);
}

} // namespace

FakeNotificationServer::FakeNotificationServer(Behaviour behaviour) : fBehaviour(std::move(behaviour))
{
	// sd-bus checks an answer against the method's declared type: the wrong answer is declared.
#define NOTIFICATION_SERVER_VTABLE(notifyAnswer)                                                             \
	{                                                                                                        \
		SD_BUS_VTABLE_START(0),                                                                              \
		        SD_BUS_METHOD("Notify", "susssasa{sv}i", notifyAnswer, OnNotify,                             \
		                      SD_BUS_VTABLE_UNPRIVILEGED),                                                   \
		        SD_BUS_METHOD("GetCapabilities", "", "as", OnCapabilities, SD_BUS_VTABLE_UNPRIVILEGED),      \
		        SD_BUS_METHOD("GetServerInformation", "", "ssss", OnInformation,                             \
		                      SD_BUS_VTABLE_UNPRIVILEGED),                                                   \
		        SD_BUS_METHOD("CloseNotification", "u", "", OnClose, SD_BUS_VTABLE_UNPRIVILEGED),            \
		        SD_BUS_SIGNAL("ActionInvoked", "us", 0), SD_BUS_SIGNAL("NotificationClosed", "uu", 0),       \
		        SD_BUS_VTABLE_END,                                                                           \
	}
	// sd-bus refers to the table for as long as the object is registered, so both tables are
	// static.
	static const sd_bus_vtable vtable[] = NOTIFICATION_SERVER_VTABLE("u");
	static const sd_bus_vtable wrong[] = NOTIFICATION_SERVER_VTABLE("s");
#undef NOTIFICATION_SERVER_VTABLE
	if (!Connected())
		return;
	fServing = Run<bool>([this] {
		sd_bus_slot* slot = nullptr;
		// The object goes up before the name is taken, so a client that sees the name finds the
		// methods already there.
		if (sd_bus_add_object_vtable(Bus(), &slot, kPath, kName,
		                             fBehaviour.wrongAnswer.empty() ? vtable : wrong, this) < 0)
			return false;
		fObject.reset(slot);
		return OwnName(kName);
	});
}

FakeNotificationServer::~FakeNotificationServer()
{
	Close([this] {
		fUnanswered.clear();
		fObject.reset();
	});
}

std::vector<Notification> FakeNotificationServer::Received()
{
	std::lock_guard<std::mutex> guard(Lock());
	return fReceived;
}

bool FakeNotificationServer::WaitFor(const std::function<bool(const std::vector<Notification>&)>& done)
{
	return WaitUntil([&] { return done(fReceived); });
}

void FakeNotificationServer::Invoke(uint32_t id, const std::string& action)
{
	Run([this, id, action] {
		sd_bus_emit_signal(Bus(), kPath, kName, "ActionInvoked", "us", id, action.c_str());
	});
}

void FakeNotificationServer::Dismiss(uint32_t id)
{
	Run([this, id] { sd_bus_emit_signal(Bus(), kPath, kName, "NotificationClosed", "uu", id, uint32_t(2)); });
}

int FakeNotificationServer::OnNotify(sd_bus_message* call, void* self, sd_bus_error*)
{
	FakeNotificationServer* server = static_cast<FakeNotificationServer*>(self);
	Notification notification;
	const char* appName = nullptr;
	const char* icon = nullptr;
	const char* summary = nullptr;
	const char* body = nullptr;
	int r = sd_bus_message_read(call, "susss", &appName, &notification.replaces, &icon, &summary, &body);
	if (r < 0)
		return r;
	notification.appName = appName;
	notification.summary = summary;
	notification.body = body;
	char** actions = nullptr;
	r = sd_bus_message_read_strv(call, &actions);
	if (r < 0)
		return r;
	// The array and its strings are allocated for the caller, so each string is freed once copied,
	// then the array. A null array is passed over.
	for (char** action = actions; action != nullptr && *action != nullptr; action++) {
		notification.actions.push_back(*action);
		free(*action);
	}
	free(actions);
	r = ReadHints(call, &notification);
	if (r >= 0)
		r = sd_bus_message_read(call, "i", &notification.timeout);
	if (r < 0)
		return r;
	// A replacement keeps its id and a new notification takes the next: the first gets 41, a
	// Notify replacing 41 gets 41 again, and the next new one gets 42. Without a proper answer the
	// id stays 0.
	if (server->fBehaviour.answers && server->fBehaviour.wrongAnswer.empty())
		notification.id = notification.replaces != 0 ? notification.replaces : server->fNextId++;
	{
		std::lock_guard<std::mutex> guard(server->Lock());
		server->fReceived.push_back(notification);
	}
	server->Changed();
	if (!server->fBehaviour.answers) {
		// The extra reference keeps the call alive after this handler returns. Returning 1 tells
		// sd-bus that the call is handled, so it sends no error reply and the client is left
		// waiting.
		server->fUnanswered.emplace_back(sd_bus_message_ref(call));
		return 1;
	}
	if (!server->fBehaviour.wrongAnswer.empty())
		return sd_bus_reply_method_return(call, "s", server->fBehaviour.wrongAnswer.c_str());
	return sd_bus_reply_method_return(call, "u", notification.id);
}

int FakeNotificationServer::OnCapabilities(sd_bus_message* call, void* self, sd_bus_error*)
{
	FakeNotificationServer* server = static_cast<FakeNotificationServer*>(self);
	sd_bus_message* reply = nullptr;
	int r = sd_bus_message_new_method_return(call, &reply);
	// Owns the reply on every way out, failures included; the raw pointer stays in use below.
	DeskbarHost::MessageHandle owned(reply);
	if (r >= 0)
		r = sd_bus_message_open_container(reply, 'a', "s");
	for (const std::string& capability : server->fBehaviour.capabilities) {
		if (r >= 0)
			r = sd_bus_message_append(reply, "s", capability.c_str());
	}
	if (r >= 0)
		r = sd_bus_message_close_container(reply);
	// With a null bus, sd-bus sends on the connection the message belongs to.
	return r < 0 ? r : sd_bus_send(nullptr, reply, nullptr);
}

int FakeNotificationServer::OnInformation(sd_bus_message* call, void*, sd_bus_error*)
{
	return sd_bus_reply_method_return(call, "ssss", "fake", "newsperch tests", "1", "1.2");
}

int FakeNotificationServer::OnClose(sd_bus_message* call, void*, sd_bus_error*)
{
	// Only acknowledges the call: fReceived is unchanged and no NotificationClosed is emitted.
	return sd_bus_reply_method_return(call, "");
}

} // namespace desktop_test
