// The menu's object on a private session bus under a hostile client: lists far longer than any
// panel sends are refused without being read to their end, names no entry has are passed over,
// and another panel's call is answered meanwhile.
#include "DbusMenu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "BusPeer.h"
#include "MenuEntries.h"
#include "PanelClient.h"
#include "PrivateBus.h"

namespace desktop_test {
namespace {

using DeskbarHost::BusHandle;
using DeskbarHost::DbusMenu;
using DeskbarHost::MessageHandle;
using InterfaceHost::MenuDescription;
using InterfaceHost::MenuEntry;
using menu_test::Item;
using menu_test::Separator;

constexpr const char* kInterface = "com.canonical.dbusmenu";
// Long enough for any fair call on a loaded machine, far too short for one that reads a hostile
// list square by square (400,000 names took 26 s).
constexpr uint64_t kCallTimeout = 5000000;

// Three top-level entries in a fixed order: the tests read the news item as child 2 of the root
// and look it up by its label, so moving or renaming it here breaks them.
MenuDescription TrayMenu()
{
	MenuEntry options = Item("Options");
	options.hasSubmenu = true;
	options.submenu = {Item("Configure"), Item("Check Now"), Item("Quit")};
	MenuDescription menu;
	menu.items = {options, Separator(), Item("Saltbox 2.1")};
	return menu;
}

// Appends one call's arguments to a message and returns sd-bus's result, negative on failure, so
// that fills can be chained and the first error reaches New().
typedef std::function<int(sd_bus_message*)> Fill;

// What a call got back: the error's name, empty for a reply, which `read` then looked at.
struct Answer {
	std::string error;
	MenuEntryOnBus layout;
};

// A panel, fair or hostile, that calls the menu with arguments of the test's making.
class MenuCaller : public BusPeer {
public:
	~MenuCaller() override
	{
		// The slots must go before this object does. Each was registered with `this` for OnAnswer,
		// and releasing one cancels its callback. The base destructor would be too late, since
		// fPending and fAnswers are already destroyed when it runs.
		Close([this] { fPending.clear(); });
	}

	// Blocks until the answer, an error or the timeout. The body of a reply is read only for
	// GetLayout; after any other call `layout` stays as constructed.
	Answer Call(const std::string& menu, const char* member, Fill fill)
	{
		return Run<Answer>([this, menu, member, fill] {
			Answer answer;
			sd_bus_message* call = New(menu, member, fill);
			MessageHandle owned(call);
			sd_bus_message* reply = nullptr;
			sd_bus_error error = SD_BUS_ERROR_NULL;
			// When New() fails it has already recorded a test failure; -EINVAL sends the null call
			// down the error path instead of into sd-bus.
			int r = call != nullptr ? sd_bus_call(Bus(), call, kCallTimeout, &error, &reply) : -EINVAL;
			if (r < 0)
				answer.error =
				        sd_bus_error_is_set(&error) ? error.name : DeskbarHost::BusErrorText(nullptr, r);
			else if (std::string(member) == "GetLayout")
				ReadLayout(reply, &answer.layout);
			sd_bus_message_unref(reply);
			sd_bus_error_free(&error);
			return answer;
		});
	}

	// Sends the call and returns once it is on the bus; its answer comes into Answers().
	void Send(const std::string& menu, const char* member, Fill fill)
	{
		Run([this, menu, member, fill] {
			MessageHandle call(New(menu, member, fill));
			sd_bus_slot* slot = nullptr;
			// Passing a slot makes the callback live as long as that slot, which is why it is kept
			// in fPending: dropped here, it would cancel the wait for the answer. The message
			// handle can go at once, as the bus holds its own reference.
			if (call == nullptr ||
			    sd_bus_call_async(Bus(), &slot, call.get(), OnAnswer, this, kCallTimeout) < 0) {
				ADD_FAILURE() << "cannot send " << member;
				return;
			}
			fPending.emplace_back(slot);
			// Without the flush the message could still sit in the outgoing queue when Send()
			// returns, and a call made next by another peer might overtake it.
			sd_bus_flush(Bus());
		});
	}

	// Gives back the copy made at the last look. How the wait ended is not reported, so the caller
	// has to compare the list itself.
	std::vector<std::string> WaitForAnswers(size_t count)
	{
		std::vector<std::string> answers;
		WaitUntil([&] {
			answers = fAnswers;
			return answers.size() >= count;
		});
		return answers;
	}

private:
	// The caller owns the message returned. Null means that it could not be built, with the
	// failure already recorded.
	sd_bus_message* New(const std::string& menu, const char* member, const Fill& fill)
	{
		sd_bus_message* call = nullptr;
		int r = sd_bus_message_new_method_call(Bus(), &call, menu.c_str(), DbusMenu::kPath, kInterface,
		                                       member);
		if (r >= 0)
			r = fill(call);
		if (r < 0) {
			ADD_FAILURE() << "cannot make " << member << ": " << DeskbarHost::BusErrorText(nullptr, r);
			sd_bus_message_unref(call);
			return nullptr;
		}
		return call;
	}

	static void ReadLayout(sd_bus_message* reply, MenuEntryOnBus* layout)
	{
		uint32_t revision = 0;
		// The revision is not used, but it comes first in the reply and must be read to bring the
		// cursor to the root entry.
		int r = sd_bus_message_read(reply, "u", &revision);
		if (r >= 0)
			r = ReadMenuEntry(reply, layout);
		if (r < 0)
			ADD_FAILURE() << "a layout that cannot be read: " << DeskbarHost::BusErrorText(nullptr, r);
	}

	// Records one string for each answer: the error's name, or "" for a reply. The inner block
	// releases the lock before Changed() is called.
	static int OnAnswer(sd_bus_message* reply, void* self, sd_bus_error*)
	{
		MenuCaller* caller = static_cast<MenuCaller*>(self);
		const sd_bus_error* error = sd_bus_message_get_error(reply);
		{
			std::lock_guard<std::mutex> guard(caller->Lock());
			caller->fAnswers.push_back(error != nullptr ? error->name : "");
		}
		caller->Changed();
		return 0;
	}

	std::vector<DeskbarHost::SlotHandle> fPending;
	// Guarded by Lock().
	std::vector<std::string> fAnswers;
};

// The menu's object on a connection and a thread of its own, as an item has it; every choice and
// request for a snapshot counted, each request answered with the same menu.
class DbusMenuTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fBus.Address().empty()) << "no dbus-daemon";
		ASSERT_EQ(fLoop.Start(), B_OK);
		std::promise<std::string> opened;
		// The posted work holds `opened` by reference, which works because SetUp() waits on the
		// future below. Each way out must therefore set the value exactly once: a missed one fails
		// the wait, a second one throws.
		fLoop.Post([this, &opened] {
			std::string error;
			fConnection = DeskbarHost::OpenSessionBus("menu-under-test", &error);
			if (fConnection == nullptr)
				return opened.set_value(error);
			DbusMenu::Hooks hooks;
			hooks.opened = [this] { fOpenings++; };
			hooks.choose = [this](const std::string&) { fChoices++; };
			fMenu = std::make_unique<DbusMenu>(fLoop, fConnection.get(), hooks);
			if (!fMenu->Export(&error))
				return opened.set_value(error);
			// The menu is exported and filled before the connection is attached to the loop, so
			// the first call served already finds the entries.
			fMenu->Publish(TrayMenu());
			const char* name = nullptr;
			sd_bus_get_unique_name(fConnection.get(), &name);
			// No well-known name is requested here; the tests address the menu by its connection's
			// unique name.
			fName = name != nullptr ? name : "";
			fLoop.Attach(fConnection.get(), nullptr);
			opened.set_value("");
		});
		ASSERT_EQ(opened.get_future().get(), "");
	}

	void TearDown() override
	{
		// Undone in reverse: the menu holds a bare pointer to the connection, and the loop must
		// let go of the connection before it is closed. The null check covers a SetUp() that could
		// not open the bus.
		fLoop.Stop([this] {
			fMenu.reset();
			if (fConnection != nullptr)
				fLoop.Detach(fConnection.get());
			fConnection.reset();
		});
	}

	PrivateBus fBus;
	DeskbarHost::BusLoop fLoop;
	BusHandle fConnection;
	std::unique_ptr<DbusMenu> fMenu;
	std::string fName;
	// Atomic because the hooks count while the test's own thread reads.
	std::atomic<int> fChoices{0};
	std::atomic<int> fOpenings{0};
};

// Appends one "as" argument. After an error the remaining names are skipped and that error is
// returned; no names makes an empty array, not a missing argument.
Fill Names(std::vector<std::string> names)
{
	return [names = std::move(names)](sd_bus_message* m) {
		int r = sd_bus_message_open_container(m, 'a', "s");
		for (const std::string& name : names) {
			if (r >= 0)
				r = sd_bus_message_append_basic(m, 's', name.c_str());
		}
		return r < 0 ? r : sd_bus_message_close_container(m);
	};
}

Fill Ids(size_t count, int32_t id)
{
	return [count, id](sd_bus_message* m) {
		std::vector<int32_t> ids(count, id);
		// The size is in bytes: 1,000,000 ids are 4,000,000 bytes, appended as one block.
		return sd_bus_message_append_array(m, 'i', ids.data(), ids.size() * sizeof(int32_t));
	};
}

Fill Then(Fill first, Fill second)
{
	return [first, second](sd_bus_message* m) {
		int r = first(m);
		return r < 0 ? r : second(m);
	};
}

// Arguments of GetLayout: parent 0 is the root, depth -1 asks for all levels, and then come the
// property names.
Fill LayoutOf(Fill names)
{
	return Then([](sd_bus_message* m) { return sd_bus_message_append(m, "ii", 0, -1); }, names);
}

// Events on the entry `id`, each with the data that `data` appends (a variant).
Fill Events(size_t count, int32_t id, const char* event, Fill data)
{
	// Copies the pointer `event`, not its text, so the string must outlive the Fill; the tests
	// pass literals.
	return [=](sd_bus_message* m) {
		int r = sd_bus_message_open_container(m, 'a', "(isvu)");
		for (size_t i = 0; i < count && r >= 0; i++) {
			r = sd_bus_message_open_container(m, 'r', "isvu");
			if (r >= 0)
				r = sd_bus_message_append(m, "is", id, event);
			if (r >= 0)
				r = data(m);
			if (r >= 0)
				r = sd_bus_message_append(m, "u", uint32_t(0));
			if (r >= 0)
				r = sd_bus_message_close_container(m);
		}
		return r < 0 ? r : sd_bus_message_close_container(m);
	};
}

const Fill kNumber = [](sd_bus_message* m) { return sd_bus_message_append(m, "v", "i", 0); };

Fill NumbersData(size_t count)
{
	return [count](sd_bus_message* m) {
		std::vector<int32_t> numbers(count, 7);
		int r = sd_bus_message_open_container(m, 'v', "ai");
		if (r >= 0)
			r = sd_bus_message_append_array(m, 'i', numbers.data(), numbers.size() * sizeof(int32_t));
		return r < 0 ? r : sd_bus_message_close_container(m);
	};
}

Fill StringsData(size_t count)
{
	return [count](sd_bus_message* m) {
		int r = sd_bus_message_open_container(m, 'v', "as");
		if (r >= 0)
			r = Names(std::vector<std::string>(count, "x"))(m);
		return r < 0 ? r : sd_bus_message_close_container(m);
	};
}

std::vector<std::string> Many(size_t count, const std::string& name)
{
	return std::vector<std::string>(count, name);
}

constexpr const char* kLimits = "org.freedesktop.DBus.Error.LimitsExceeded";

TEST_F(DbusMenuTest, ListsLongerThanAnyPanelSendsAreRefusedUnread)
{
	MenuCaller attacker;
	Answer first = attacker.Call(fName, "GetLayout", LayoutOf(Names({})));
	const MenuEntryOnBus* news = FindLabel(first.layout, "Saltbox 2.1");
	ASSERT_NE(news, nullptr);
	// Event cases need a real entry's id; with an unknown one, a count of no choices would prove
	// nothing about the refusal.
	int32_t saltbox = news->id;
	struct Case {
		const char* what;
		const char* member;
		Fill arguments;
		const char* error;
		// The running total since SetUp(), not this case's share, so the order of the cases
		// matters: the click with numbers makes it 1, and the 64 clicks after it make 65.
		int choices;
	};
	// 64 and 65 names pin the limit from both sides. The 100,000 clicks all name a valid entry,
	// yet must leave the total at 0: a refused group may not act on its first events either.
	const Case cases[] = {
	        {"400,000 names", "GetLayout", LayoutOf(Names(Many(400000, "label"))), kLimits, 0},
	        {"65 names", "GetLayout", LayoutOf(Names(Many(65, "label"))), kLimits, 0},
	        {"64 names", "GetLayout", LayoutOf(Names(Many(64, "label"))), "", 0},
	        {"1,000,000 ids", "GetGroupProperties", Then(Ids(1000000, 1), Names({})), kLimits, 0},
	        {"400,000 names for a group", "GetGroupProperties", Then(Ids(1, 1), Names(Many(400000, "x"))),
	         kLimits, 0},
	        {"1,000,000 ids to show", "AboutToShowGroup", Ids(1000000, 0), kLimits, 0},
	        {"100,000 clicks", "EventGroup", Events(100000, saltbox, "clicked", kNumber), kLimits, 0},
	        {"data of 100,000 strings", "EventGroup", Events(1, saltbox, "clicked", StringsData(100000)),
	         kLimits, 0},
	        // An array of numbers is passed over whole, however long.
	        {"data of 1,000,000 numbers", "EventGroup", Events(1, saltbox, "clicked", NumbersData(1000000)),
	         "", 1},
	        {"64 clicks", "EventGroup", Events(64, saltbox, "clicked", kNumber), "", 65},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(attacker.Call(fName, c.member, c.arguments).error, c.error);
		// Read straight after the reply with no waiting, so choices must be made before the call
		// is answered.
		EXPECT_EQ(fChoices, c.choices);
	}
}

TEST_F(DbusMenuTest, NamesNoEntryHasArePassedOver)
{
	MenuCaller panel;
	struct Case {
		std::vector<std::string> names;
		// What the news item then has.
		std::map<std::string, std::string> want;
	};
	const Case cases[] = {
	        {{}, {{"label", "Saltbox 2.1"}, {"enabled", "true"}, {"visible", "true"}}},
	        {{"label", "icon-name", "shortcut"}, {{"label", "Saltbox 2.1"}}},
	        // Asked for nothing that any entry has: nothing, not everything.
	        {{"icon-name"}, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.names.size());
		Answer answer = panel.Call(fName, "GetLayout", LayoutOf(Names(c.names)));
		ASSERT_EQ(answer.error, "");
		// Must stop the test on failure, since children[2] is read next.
		ASSERT_EQ(answer.layout.children.size(), 3u);
		EXPECT_EQ(answer.layout.children[2].properties, c.want);
	}
}

TEST_F(DbusMenuTest, APanelIsAnsweredWhileAnotherSendsHostileLists)
{
	MenuCaller attacker;
	MenuCaller panel;
	// All three calls are on the bus before the panel asks, and the panel has a connection of its
	// own. Its answer must come within kCallTimeout, and each long list must still end in a
	// refusal, not a timeout.
	for (int i = 0; i < 3; i++)
		attacker.Send(fName, "GetLayout", LayoutOf(Names(Many(400000, "label"))));
	Answer answer = panel.Call(fName, "GetLayout", LayoutOf(Names({})));
	EXPECT_EQ(answer.error, "");
	EXPECT_NE(FindLabel(answer.layout, "Saltbox 2.1"), nullptr);
	EXPECT_EQ(attacker.WaitForAnswers(3), std::vector<std::string>(3, kLimits));
}

} // namespace
} // namespace desktop_test
