// A stand-in for the desktop's notification server (org.freedesktop.Notifications): it records
// every Notify it is sent, answers with ids of its own (or, when told to, never answers), says
// the capabilities it is given, and clicks a notification's action or dismisses it on the test's
// word.
#pragma once

#include <string>
#include <vector>

#include "BusPeer.h"

namespace desktop_test {

struct Notification {
	uint32_t replaces = 0;
	std::string appName;
	std::string summary;
	std::string body;
	std::vector<std::string> actions;
	// The hints' names, and the two whose values matter here.
	std::vector<std::string> hints;
	std::string soundName;
	int32_t imageWidth = 0;
	int32_t imageHeight = 0;
	int32_t timeout = 0;
	// The id the server answered with; 0 when it did not answer.
	uint32_t id = 0;
};

class FakeNotificationServer : public BusPeer {
public:
	struct Behaviour {
		std::vector<std::string> capabilities = {"body", "body-markup", "actions"};
		bool answers = true;
		// Answers Notify with this string instead of an id, when set.
		std::string wrongAnswer;
	};

	explicit FakeNotificationServer(Behaviour behaviour);
	~FakeNotificationServer() override;

	bool Serving() const { return fServing; }
	std::vector<Notification> Received();
	// Waits until what was received so far satisfies `done`.
	bool WaitFor(const std::function<bool(const std::vector<Notification>&)>& done);
	// Emits ActionInvoked for the notification `id`.
	void Invoke(uint32_t id, const std::string& action);
	// Emits NotificationClosed (reason 2: the person dismissed it).
	void Dismiss(uint32_t id);

private:
	static int OnNotify(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnCapabilities(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnInformation(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnClose(sd_bus_message* call, void* self, sd_bus_error* error);

	Behaviour fBehaviour;
	DeskbarHost::SlotHandle fObject;
	bool fServing = false;
	uint32_t fNextId = 41;
	// Calls left unanswered, kept until the server goes.
	std::vector<DeskbarHost::MessageHandle> fUnanswered;
	// Guarded by Lock().
	std::vector<Notification> fReceived;
};

} // namespace desktop_test
