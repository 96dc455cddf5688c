// BDeskbar against a host of the test's own: what each call sends, and how it reads the answer.
#include <Beep.h>
#include <Deskbar.h>
#include <DeskbarProtocol.h>
#include <DeskbarSocket.h>
#include <Entry.h>
#include <Message.h>

#include "DeskbarStandIn.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

using namespace BPrivate;

namespace {

// Gives each test a host of its own. Nothing listens until StartHost() is called, so a test that
// leaves it out runs without a host.
class DeskbarClientTest : public testing::Test {
protected:
	// Serves every request with `answer`, keeping a copy of each request.
	void StartHost(DeskbarStandIn::Answer answer) { ASSERT_EQ(fHost.Listen(std::move(answer)), B_OK); }

	std::vector<BMessage> Requests() { return fHost.Requests(); }

	// Adds only the status; an id or a count is up to the test's own lambda.
	static void Answer(BMessage* reply, status_t status) { reply->AddInt32(kDeskbarStatusField, status); }

	DeskbarStandIn fHost;
};

TEST_F(DeskbarClientTest, WithoutAHostEveryCallSaysSo)
{
	BDeskbar deskbar;
	entry_ref ref;
	// A file that normally exists, so that the errors below come from the missing host and not
	// from the reference.
	ASSERT_EQ(ref.set_path("/bin/true"), B_OK);
	EXPECT_FALSE(deskbar.IsRunning());
	EXPECT_EQ(deskbar.AddItem(&ref), B_NAME_NOT_FOUND);
	EXPECT_EQ(deskbar.RemoveItem("Newsperch View"), B_NAME_NOT_FOUND);
	EXPECT_EQ(deskbar.RemoveItem(int32(1)), B_NAME_NOT_FOUND);
	EXPECT_FALSE(deskbar.HasItem("Newsperch View"));
	// A count has no room for an error, so a missing host looks like an empty one.
	EXPECT_EQ(deskbar.CountItems(), 0);
}

TEST_F(DeskbarClientTest, AddItemSendsTheFileAndTheProgramsSoundEvents)
{
	// Registered before AddItem(), which sends the program's events along with the path.
	add_system_beep_event("Client Test Event");
	StartHost([](const BMessage&, BMessage* reply) {
		Answer(reply, B_OK);
		reply->AddInt32(kDeskbarIdField, 7);
	});
	BDeskbar deskbar;
	entry_ref ref;
	ASSERT_EQ(ref.set_path("/opt/tray/item"), B_OK);
	int32 id = -1;
	EXPECT_EQ(deskbar.AddItem(&ref, &id), B_OK);
	EXPECT_EQ(id, 7);
	// An empty reference is the host's to refuse, like any other file that is not there.
	entry_ref empty;
	// This host accepts anything, so B_OK here shows that the client passed the empty reference on
	// instead of refusing it itself.
	EXPECT_EQ(deskbar.AddItem(&empty), B_OK);

	std::vector<BMessage> requests = Requests();
	ASSERT_EQ(requests.size(), 2u);
	const char* path = nullptr;
	EXPECT_EQ(requests[0].what, uint32(kDeskbarAddItem));
	ASSERT_EQ(requests[0].FindString(kDeskbarPathField, &path), B_OK);
	EXPECT_STREQ(path, "/opt/tray/item");
	const char* event = nullptr;
	ASSERT_EQ(requests[0].FindString(kDeskbarBeepEventField, &event), B_OK);
	EXPECT_STREQ(event, "Client Test Event");
	ASSERT_EQ(requests[1].FindString(kDeskbarPathField, &path), B_OK);
	EXPECT_STREQ(path, "");
}

TEST_F(DeskbarClientTest, TheHostsVerdictIsTheResult)
{
	status_t verdict = B_OK;
	// Captured by reference, so the loop can change the answer between calls without starting a
	// new host.
	StartHost([&verdict](const BMessage&, BMessage* reply) { Answer(reply, verdict); });
	BDeskbar deskbar;
	entry_ref ref;
	ASSERT_EQ(ref.set_path("/opt/tray/item"), B_OK);
	for (status_t status : {B_NOT_AN_EXECUTABLE, B_BAD_TYPE, B_NAME_IN_USE, B_ENTRY_NOT_FOUND}) {
		SCOPED_TRACE(status);
		verdict = status;
		int32 id = -1;
		EXPECT_EQ(deskbar.AddItem(&ref, &id), status);
		// A refused item has no id, so the caller's variable keeps its value.
		EXPECT_EQ(id, -1);
		EXPECT_EQ(deskbar.RemoveItem("x"), status);
	}
}

TEST_F(DeskbarClientTest, RemoveAndLookUpByNameOrId)
{
	StartHost([](const BMessage& request, BMessage* reply) {
		const char* name = nullptr;
		int32 id = -1;
		// Two things are known to this host: the name "Known" and the id 3. A request carries one
		// or the other, and the field that is absent leaves its half false.
		bool known = (request.FindString(kDeskbarNameField, &name) == B_OK && std::string(name) == "Known") ||
		             (request.FindInt32(kDeskbarIdField, &id) == B_OK && id == 3);
		// A count request names no item, so it would otherwise be answered with B_NAME_NOT_FOUND.
		if (request.what == kDeskbarCountItems) {
			known = true;
			reply->AddInt32(kDeskbarCountField, 2);
		}
		Answer(reply, known ? B_OK : B_NAME_NOT_FOUND);
	});
	BDeskbar deskbar;
	EXPECT_TRUE(deskbar.IsRunning());
	EXPECT_EQ(deskbar.CountItems(), 2);

	struct Case {
		const char* name; // null: by id
		int32 id;
		status_t want;
	};
	const Case cases[] = {{"Known", 0, B_OK},
	                      {"Unknown", 0, B_NAME_NOT_FOUND},
	                      {nullptr, 3, B_OK},
	                      {nullptr, 4, B_NAME_NOT_FOUND}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name != nullptr ? c.name : std::to_string(c.id));
		if (c.name != nullptr) {
			EXPECT_EQ(deskbar.RemoveItem(c.name), c.want);
			EXPECT_EQ(deskbar.HasItem(c.name), c.want == B_OK);
		} else {
			EXPECT_EQ(deskbar.RemoveItem(c.id), c.want);
			EXPECT_EQ(deskbar.HasItem(c.id), c.want == B_OK);
		}
	}
	std::vector<BMessage> requests = Requests();
	ASSERT_GE(requests.size(), 4u);
	// IsRunning() and CountItems() made requests 0 and 1, so the first case, "Known", made 2 by
	// removing and 3 by looking up.
	EXPECT_EQ(requests[2].what, uint32(kDeskbarRemoveItem));
	EXPECT_EQ(requests[3].what, uint32(kDeskbarHasItem));
}

TEST_F(DeskbarClientTest, AHostThatNeverAnswersCostsTheTimeLimitOnly)
{
	// The socket is a file in this folder, so the folder has to be there before anyone can listen.
	ASSERT_EQ(prepare_private_folder(deskbar_runtime_folder()), B_OK);
	int listener = -1;
	ASSERT_EQ(listen_deskbar_socket(deskbar_socket_path(), &listener), B_OK);
	// Connections queue up behind the listening socket, but nobody takes them.
	BDeskbar deskbar;
	// Connecting succeeds, so this is not the B_NAME_NOT_FOUND of a missing host: the client gives
	// up waiting for the exchange.
	EXPECT_EQ(deskbar.RemoveItem("Newsperch View"), B_TIMED_OUT);
	close(listener);
}

TEST_F(DeskbarClientTest, ArgumentsAndAnswersThatMakeNoSense)
{
	StartHost([](const BMessage&, BMessage*) {}); // answers without a status
	BDeskbar deskbar;
	EXPECT_EQ(deskbar.AddItem(nullptr), B_BAD_VALUE);
	EXPECT_EQ(deskbar.RemoveItem(static_cast<const char*>(nullptr)), B_BAD_VALUE);
	EXPECT_FALSE(deskbar.HasItem(static_cast<const char*>(nullptr)));
	// Null arguments are refused in the client, before anything is sent.
	EXPECT_EQ(Requests().size(), 0u);
	// An answer without a status must not pass for success.
	EXPECT_EQ(deskbar.RemoveItem("x"), B_BAD_DATA);
}

} // namespace
