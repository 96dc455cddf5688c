// A temporary folder for one test and the build installed into it by the build's own install step,
// below a prefix whose path holds a blank, as a home folder may; the installed programs run with a
// private settings folder, home and Deskbar runtime folder inside the same temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TestFolders.h"

namespace install_test {

using namespace std::chrono_literals;

// Runs the program (an absolute path first) to its end, as RunProcess does, with these variables
// added to the test's environment and its standard error kept apart from its output.
ProcessResult RunToEnd(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& environment = {},
                       std::chrono::seconds limit = 60s);

// The keys of the [Desktop Entry] group of the entry file at `path`, their values as they stand
// in the file; empty when the file cannot be read.
std::map<std::string, std::string> ReadDesktopEntry(const std::string& path);

// The program and arguments of an entry's Exec value, its escapes and quotes undone as the
// desktop entry rules say. Field codes other than %% are not expected here; empty when the value
// cannot be split.
std::vector<std::string> ExecArguments(const std::string& value);

// The regular files and links below `folder`, as paths relative to it.
std::set<std::string> FilesBelow(const std::string& folder);

class InstallFixture : public testing::Test {
protected:
	void SetUp() override;

	// Runs the build's install step with Prefix() and these variables added (DESTDIR, say);
	// fails the test when it does not succeed.
	void Install(const std::string& prefix, const std::map<std::string, std::string>& environment = {});
	void Install() { Install(Prefix()); }

	const std::string& Folder() const { return fFolder; }
	std::string Prefix() const { return fFolder + "/my programs"; }
	std::string SettingsFolder() const { return fFolder + "/settings"; }
	// The private settings folder, home and runtime folder; browsers do nothing.
	std::map<std::string, std::string> Environment() const;

private:
	TemporaryFolder fTemporary{"newsperch-install"};
	const std::string fFolder = fTemporary.Path().string();
};

} // namespace install_test
