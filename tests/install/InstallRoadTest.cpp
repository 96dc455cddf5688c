// The whole road from an install: the Deskbar host started as the autostart entry says (with the
// text front end, so that the test can follow it), the program started as the menu entry says,
// the host stopped and started again as at the next log-in, and the item back in its tray.
#include <sys/stat.h>

#include "HostProcess.h"
#include "InstallFixture.h"

namespace install_test {
namespace {

using host_lines::HostProcess;

class InstallRoadTest : public InstallFixture {
protected:
	void SetUp() override
	{
		InstallFixture::SetUp();
		ASSERT_NO_FATAL_FAILURE(Install());
		std::map<std::string, std::string> autostart =
		        ReadDesktopEntry(Prefix() + "/etc/xdg/autostart/newsperch-deskbar.desktop");
		std::map<std::string, std::string> menu =
		        ReadDesktopEntry(Prefix() + "/share/applications/newsperch.desktop");
		fHost = ExecArguments(autostart["Exec"]);
		fProgram = ExecArguments(menu["Exec"]);
		// The entries name the installed programs themselves, not whatever $PATH finds.
		ASSERT_EQ(fHost, std::vector<std::string>{Prefix() + "/bin/deskbar"}) << autostart["Exec"];
		ASSERT_EQ(fProgram, std::vector<std::string>{Prefix() + "/bin/newsperch"}) << menu["Exec"];
		fHost.push_back("--front-end=text");
	}

	std::string ListPath() const { return SettingsFolder() + "/newsperch-deskbar-items"; }

	std::vector<std::string> fHost;
	std::vector<std::string> fProgram;
};

TEST_F(InstallRoadTest, TheNextSessionsHostBringsTheItemBackUntilItIsRemoved)
{
	{
		HostProcess first(fHost, {.environment = Environment()});
		ASSERT_FALSE(first.Await({"ready"}).empty());
		ProcessResult program = RunToEnd(fProgram, Environment());
		EXPECT_TRUE(program.ExitedWith(0)) << program.error;
		std::vector<std::string> added = first.Await({"added", "1", "Newsperch View"});
		ASSERT_EQ(added.size(), 4u);
		EXPECT_EQ(added[3], fProgram[0]);
		first.Stop();
	}
	struct stat info;
	ASSERT_EQ(stat(ListPath().c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);

	{
		HostProcess second(fHost, {.environment = Environment()});
		ASSERT_FALSE(second.Await({"ready"}).empty());
		std::vector<std::string> added = second.Await({"added", "1", "Newsperch View"});
		ASSERT_EQ(added.size(), 4u);
		EXPECT_EQ(added[3], fProgram[0]);
		// The replicant's own Quit removes it for good.
		ASSERT_TRUE(second.WriteLine("click 1 2 Quit"));
		second.Await({"removed", "1", "Newsperch View"});
		second.Stop();
	}

	HostProcess third(fHost, {.environment = Environment()});
	ASSERT_FALSE(third.Await({"ready"}).empty());
	// Commands are answered in order: every item line comes before the help lines.
	ASSERT_TRUE(third.WriteLine("items"));
	ASSERT_TRUE(third.WriteLine("help"));
	third.Await({"help"});
	EXPECT_EQ(third.CountLines({"item"}), 0u);
	EXPECT_EQ(third.CountLines({"added"}), 0u);
	third.Stop();
	EXPECT_EQ(ReadFile(ListPath()), "");
}

TEST_F(InstallRoadTest, ARememberedItemWhoseFileHasGoneIsDroppedWithALine)
{
	const std::string gone = Folder() + "/uninstalled/bin/newsperch";
	WriteFile(ListPath(), "item \"" + gone + "\"\nitem \"" + fProgram[0] + "\"\n");
	ASSERT_EQ(chmod(ListPath().c_str(), 0600), 0);

	HostProcess host(fHost, {.environment = Environment()});
	ASSERT_FALSE(host.Await({"ready"}).empty());
	std::vector<std::string> added = host.Await({"added", "1", "Newsperch View"});
	ASSERT_EQ(added.size(), 4u);
	EXPECT_EQ(added[3], fProgram[0]);
	EXPECT_TRUE(host.WaitForError("deskbar: dropped the remembered item \"" + gone + "\": its file has gone"))
	        << host.ErrorText();
	EXPECT_EQ(host.CountLines({"refused"}), 0u);
	// The host has written the list anew once it stopped, if not before.
	host.Stop();
	EXPECT_EQ(ReadFile(ListPath()), "item \"" + fProgram[0] + "\"\n");
}

} // namespace
} // namespace install_test
