// The program file both ways: started as a program it asks the Deskbar to add the replicant from
// itself and ends; loaded as an add-on it hands out the replicant's view.
#include "ReplicantHarness.h"
#include "RunProcess.h"

#include <DeskbarProtocol.h>
#include <Entry.h>
#include <Message.h>
#include <Roster.h>
#include <View.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace replicant_test;

std::string ProgramPath()
{
	char path[PATH_MAX];
	return realpath(NEWSPERCH_PROGRAM, path) != nullptr ? path : NEWSPERCH_PROGRAM;
}

TEST(ReplicantProgramTest, StartedItAsksTheDeskbarToAddItselfAndEnds)
{
	struct Case {
		const char* what;
		bool hostRuns;
		status_t answer;
	};
	const Case cases[] = {
	        {"the host adds the item", true, B_OK},
	        {"the host refuses", true, B_NAME_IN_USE},
	        {"no host runs", false, B_OK},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		PrivateSettingsFolder settings("replicant-settings");
		DeskbarStandIn host;
		if (c.hostRuns) {
			ASSERT_EQ(host.Listen(c.answer), B_OK);
		}
		ProcessResult run = RunProcess({NEWSPERCH_PROGRAM});
		ASSERT_TRUE(run.finished) << run.output;
		EXPECT_EQ(run.exitCode, 0);
		EXPECT_EQ(run.output, "") << "no window, no message";
		if (!c.hostRuns)
			continue;
		std::vector<BMessage> requests = host.Requests();
		ASSERT_EQ(requests.size(), 1u);
		EXPECT_EQ(requests[0].what, uint32(BPrivate::kDeskbarAddItem));
		EXPECT_EQ(Strings(requests[0], "path"), std::vector<std::string>{ProgramPath()});
		EXPECT_EQ(Strings(requests[0], "beep_event"), std::vector<std::string>{"Newsperch"});
	}
}

TEST(ReplicantProgramTest, LoadedItExportsTheDeskbarEntry)
{
	void* handle = dlopen(NEWSPERCH_PROGRAM, RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(handle, nullptr) << dlerror();
	auto instantiate = reinterpret_cast<BView* (*)()>(dlsym(handle, "instantiate_deskbar_item"));
	ASSERT_NE(instantiate, nullptr) << dlerror();

	std::unique_ptr<BView> view(instantiate());
	ASSERT_NE(view, nullptr);
	EXPECT_STREQ(view->Name(), "Newsperch View");
	BMessage archive;
	EXPECT_EQ(view->Archive(&archive), B_OK);
	EXPECT_EQ(Strings(archive, "add_on"), std::vector<std::string>{"application/x-vnd.Tarnwick.Newsperch"});
	view.reset();

	// Loaded, the file is found by its signature, as the replicant finds its icon.
	entry_ref ref;
	ASSERT_EQ(be_roster->FindApp("application/x-vnd.Tarnwick.Newsperch", &ref), B_OK);
	EXPECT_EQ(std::string(ref.path()), ProgramPath());
	dlclose(handle);
}

} // namespace
