// A private desktop for one test: a temporary folder with the settings folder and the Deskbar's
// runtime folder, the Deskbar host started on it with recorded launches, and helpers to run the
// program and other clients in the same environment. The system tests and the tests of the host's
// front ends that run the whole host build on it (test_tray_fixture).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostLines.h"
#include "HostProcess.h"
#include "RunProcess.h"
#include "TestFolders.h"

namespace system_test {

using Clock = Subprocess::Clock;
using namespace std::chrono_literals;
using host_lines::Fields;
using host_lines::HostProcess;
using host_lines::StartsWith;

class TrayFixture : public testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	std::map<std::string, std::string> Environment() const;
	std::string SettingsPath() const { return fFolder + "/settings/Tarnwick"; }
	std::string RuntimeFolder() const { return fFolder + "/runtime"; }
	void WriteSettings(const std::string& text);
	std::string ReadSettings() const;
	// A settings file that sends the checks to the proxy at 127.0.0.1:`port`, with credentials.
	void WriteProxySettings(int port, int pollInterval);

	// Starts the host with this front end, in the test's environment and these variables of the
	// host's alone, and waits for its ready line.
	void StartHost(const std::string& frontEnd = "text",
	               const std::map<std::string, std::string>& environment = {});
	// The next event line of the host whose fields begin with `prefix`, as fields; empty (and
	// a failure) when none came in time.
	std::vector<std::string> Await(const std::vector<std::string>& prefix, Clock::duration timeout = 10s);
	void Command(const std::string& line);
	// The host's event lines so far whose fields begin with `prefix`.
	size_t CountLines(const std::vector<std::string>& prefix) const;

	// Runs a program of the build in the test's environment and the options' to its end; its
	// standard output, with its standard error apart.
	ProcessResult Run(const std::vector<std::string>& argv, SubprocessOptions options = {});
	// Runs deskbar-request with these arguments; its first line of output.
	std::string Request(const std::vector<std::string>& arguments, SubprocessOptions options = {});
	// Runs the program and expects it to end with 0.
	void RunProgram();

	TemporaryFolder fTemporary{"newsperch-system"};
	// The temporary folder's path.
	const std::string fFolder = fTemporary.Path().string();
	std::unique_ptr<HostProcess> fHost;
};

// The exact request that a check sends through the proxy with the credentials "demo:demo".
std::string ProxiedRequest();

// The value after `name` and "=" in the fields of a "launch" line; empty when absent.
std::string FieldValue(const std::vector<std::string>& fields, const std::string& name);

} // namespace system_test
