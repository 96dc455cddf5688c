// What the host makes of requests that it cannot or must not serve.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TrayFixture.h"

namespace system_test {
namespace {

using HostRequestsTest = TrayFixture;

// Request gives back the first line that the client prints, a status name followed for "add" by an
// id, which is -1 on failure. The host also reports each refusal as an event of four fields:
// "refused", the file, the status name and a text that must not be empty.
TEST_F(HostRequestsTest, FilesThatAreNoDeskbarAddOnsAreRefusedAndTheHostGoesOn)
{
	std::string text = fFolder + "/notes.txt";
	WriteFile(text, "not a program\n");
	StartHost();

	struct Case {
		std::string file;
		const char* want;
	};
	const Case cases[] = {
	        {text, "B_NOT_AN_EXECUTABLE"},
	        {NO_ENTRY_ADDON, "B_BAD_TYPE"},
	        {fFolder + "/missing", "B_ENTRY_NOT_FOUND"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.file);
		EXPECT_EQ(Request({"add", c.file}), std::string(c.want) + " -1");
		std::vector<std::string> refused = Await({"refused", c.file});
		ASSERT_EQ(refused.size(), 4u);
		EXPECT_EQ(refused[2], c.want);
		EXPECT_FALSE(refused[3].empty());
	}

	// The three refused adds used up no id, so the first replicant accepted still gets 1.
	EXPECT_EQ(Request({"add", NEWSPERCH_PROGRAM}), "B_OK 1");
	Await({"added", "1", "Newsperch View"});
	EXPECT_EQ(Request({"add", NEWSPERCH_PROGRAM}), "B_NAME_IN_USE -1");
	EXPECT_EQ(Request({"count"}), "1");
	EXPECT_EQ(Request({"remove", "Newsperch View"}), "B_OK");
	Await({"removed", "1", "Newsperch View"});
	EXPECT_EQ(Request({"remove", "Newsperch View"}), "B_NAME_NOT_FOUND");
}

TEST_F(HostRequestsTest, WithoutAHostRequestsFailAndTheProgramStillEnds)
{
	// No StartHost here, so fHost stays null and TearDown has nothing to stop.
	EXPECT_EQ(Request({"add", NEWSPERCH_PROGRAM}), "B_NAME_NOT_FOUND -1");
	EXPECT_EQ(Request({"remove", "Newsperch View"}), "B_NAME_NOT_FOUND");
	RunProgram();
}

TEST_F(HostRequestsTest, ARequestFromAnotherUserIsRefusedAndLogged)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "running a client as another user needs root";
	const uid_t kNobody = 65534;
	SubprocessOptions stranger;
	stranger.user = kNobody;
	stranger.group = kNobody;
	// Mode 0711 lets other users pass through the folder without listing it, so this level does
	// not stop the stranger.
	ASSERT_EQ(chmod(fFolder.c_str(), 0711), 0);
	StartHost();

	// The folder keeps strangers out before they reach the host.
	EXPECT_EQ(Request({"remove", "Newsperch View"}, stranger), "B_PERMISSION_DENIED");

	// With the folder and socket opened up, the host's own check of the peer still refuses.
	ASSERT_EQ(chmod(RuntimeFolder().c_str(), 0711), 0);
	ASSERT_EQ(chmod((RuntimeFolder() + "/deskbar.socket").c_str(), 0777), 0);
	EXPECT_EQ(Request({"remove", "Newsperch View"}, stranger), "B_PERMISSION_DENIED");
	// The client sees the same status for both refusals; only this log line shows that the second
	// request reached the host.
	EXPECT_TRUE(fHost->WaitForError("refused a request from uid 65534")) << fHost->ErrorText();
	EXPECT_EQ(Request({"add", NEWSPERCH_PROGRAM}), "B_OK 1");
}

} // namespace
} // namespace system_test
