// The whole road from an install: the Deskbar host started as the autostart entry says (with the
// text front end, so that the test can follow it), the program started as the menu entry says,
// the host stopped and started again as at the next log-in, and the item back in its tray.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "HostLines.h"
#include "InstallFixture.h"

namespace install_test {
namespace {

std::string ReadFile(const std::string& path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// One run of the host, from its ready line to its stop.
class HostRun {
public:
	HostRun(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment)
	{
		SubprocessOptions options;
		options.environment = environment;
		fHost = std::make_unique<Subprocess>(argv, options);
		fReady = fHost->NextLine(system_test::StartsWith({"ready"})).has_value();
	}

	bool Ready() const { return fReady; }
	Subprocess& Host() { return *fHost; }

	// The next line whose fields begin with `prefix`, as fields; empty, and a failure, when none
	// came in time.
	std::vector<std::string> Await(const std::vector<std::string>& prefix)
	{
		std::optional<std::string> line = fHost->NextLine(system_test::StartsWith(prefix));
		if (!line) {
			std::string seen;
			for (const std::string& output : fHost->OutputLines())
				seen += output + "\n";
			ADD_FAILURE() << "no line " << prefix[0] << "; the host printed:\n"
			              << seen << "and on standard error:\n"
			              << fHost->ErrorText();
			return {};
		}
		return system_test::Fields(*line);
	}

	size_t Count(const std::string& word) const
	{
		size_t count = 0;
		for (const std::string& line : fHost->OutputLines())
			count += system_test::StartsWith({word})(line) ? 1 : 0;
		return count;
	}

	// Stops the host as the end of a session does; it must end well.
	void Stop()
	{
		fHost->Signal(SIGTERM);
		std::optional<int> status = fHost->Wait(10s);
		ASSERT_TRUE(status) << "the host did not stop";
		EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << fHost->ErrorText();
	}

private:
	std::unique_ptr<Subprocess> fHost;
	bool fReady = false;
};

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
		HostRun first(fHost, Environment());
		ASSERT_TRUE(first.Ready()) << first.Host().ErrorText();
		Finished program = RunToEnd(fProgram, Environment());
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
		HostRun second(fHost, Environment());
		ASSERT_TRUE(second.Ready()) << second.Host().ErrorText();
		std::vector<std::string> added = second.Await({"added", "1", "Newsperch View"});
		ASSERT_EQ(added.size(), 4u);
		EXPECT_EQ(added[3], fProgram[0]);
		// The replicant's own Quit removes it for good.
		ASSERT_TRUE(second.Host().WriteLine("click 1 2 Quit"));
		second.Await({"removed", "1", "Newsperch View"});
		second.Stop();
	}

	HostRun third(fHost, Environment());
	ASSERT_TRUE(third.Ready()) << third.Host().ErrorText();
	// Commands are answered in order: every item line comes before the help lines.
	ASSERT_TRUE(third.Host().WriteLine("items"));
	ASSERT_TRUE(third.Host().WriteLine("help"));
	third.Await({"help"});
	EXPECT_EQ(third.Count("item"), 0u);
	EXPECT_EQ(third.Count("added"), 0u);
	third.Stop();
	EXPECT_EQ(ReadFile(ListPath()), "");
}

TEST_F(InstallRoadTest, ARememberedItemWhoseFileHasGoneIsDroppedWithALine)
{
	const std::string gone = Folder() + "/uninstalled/bin/newsperch";
	{
		std::ofstream list(ListPath());
		list << "item \"" << gone << "\"\nitem \"" << fProgram[0] << "\"\n";
	}
	chmod(ListPath().c_str(), 0600);

	HostRun host(fHost, Environment());
	ASSERT_TRUE(host.Ready()) << host.Host().ErrorText();
	std::vector<std::string> added = host.Await({"added", "1", "Newsperch View"});
	ASSERT_EQ(added.size(), 4u);
	EXPECT_EQ(added[3], fProgram[0]);
	EXPECT_TRUE(host.Host().WaitForError("deskbar: dropped the remembered item \"" + gone +
	                                     "\": its file has gone"))
	        << host.Host().ErrorText();
	EXPECT_EQ(host.Count("refused"), 0u);
	// The host has written the list anew once it stopped, if not before.
	host.Stop();
	EXPECT_EQ(ReadFile(ListPath()), "item \"" + fProgram[0] + "\"\n");
}

} // namespace
} // namespace install_test
