/*
 * Prepares a private place for tests of the installed programs and reads back what the install
 * step put there. SetUp makes the settings, home and runtime folders that Environment later names,
 * so it must run before a program is started with those variables. Install runs CMake's install
 * step through RunToEnd. An Exec value goes from ReadDesktopEntry, which leaves it raw, to
 * ExecArguments, which splits it.
 */
#include "InstallFixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace install_test {

namespace fs = std::filesystem;

ProcessResult RunToEnd(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& environment, std::chrono::seconds limit)
{
	return RunProcess(argv, {.environment = environment, .errorsToOutput = false}, limit);
}

std::map<std::string, std::string> ReadDesktopEntry(const std::string& path)
{
	std::map<std::string, std::string> keys;
	std::ifstream file(path);
	std::string line;
	bool inEntry = false;
	while (std::getline(file, line)) {
		if (!line.empty() && line[0] == '[') {
			inEntry = line == "[Desktop Entry]";
			continue;
		}
		size_t equals = line.find('=');
		// Of a repeated key the first value stays, since emplace does not overwrite.
		if (inEntry && equals != std::string::npos && line[0] != '#')
			keys.emplace(line.substr(0, equals), line.substr(equals + 1));
	}
	return keys;
}

std::vector<std::string> ExecArguments(const std::string& value)
{
	// First the escapes of every string value, then the quoting of the Exec key.
	std::string text;
	// Each pass removes its own layer: "a\\$b" in quotes becomes "a\$b" here and a$b in the loop
	// below.
	for (size_t i = 0; i < value.size(); i++) {
		if (value[i] != '\\' || i + 1 == value.size()) {
			text += value[i];
			continue;
		}
		char next = value[++i];
		text += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
	}
	std::vector<std::string> arguments;
	std::string argument;
	// Kept apart from the text so that a quoted empty argument still counts as one.
	bool inArgument = false;
	bool quoted = false;
	for (size_t i = 0; i < text.size(); i++) {
		char c = text[i];
		if (c == '%' && i + 1 < text.size() && text[i + 1] == '%') {
			argument += text[++i];
		} else if (quoted) {
			if (c == '"') {
				quoted = false;
			} else if (c == '\\' && i + 1 < text.size()) {
				argument += text[++i];
			} else {
				argument += c;
			}
		} else if (c == ' ') {
			if (inArgument)
				arguments.push_back(argument);
			argument.clear();
			inArgument = false;
			continue;
		} else if (c == '"') {
			quoted = true;
		} else {
			argument += c;
		}
		inArgument = true;
	}
	if (quoted)
		return {};
	if (inArgument)
		arguments.push_back(argument);
	return arguments;
}

std::set<std::string> FilesBelow(const std::string& folder)
{
	std::set<std::string> files;
	std::error_code error;
	// A folder that cannot be read sets the error and gives an empty set instead of throwing.
	for (fs::recursive_directory_iterator i(folder, error), end; !error && i != end; i.increment(error)) {
		// is_regular_file follows links, so dangling links and links to folders need the second
		// test.
		if (i->is_regular_file() || i->is_symlink())
			files.insert(fs::relative(i->path(), folder).string());
	}
	return files;
}

void InstallFixture::SetUp()
{
	ASSERT_FALSE(fFolder.empty());
	for (const char* folder : {"settings", "home", "runtime"})
		ASSERT_EQ(mkdir((fFolder + "/" + folder).c_str(), 0700), 0);
}

void InstallFixture::Install(const std::string& prefix, const std::map<std::string, std::string>& environment)
{
	ProcessResult install =
	        RunToEnd({CMAKE_COMMAND, "--install", BUILD_FOLDER, "--prefix", prefix}, environment);
	ASSERT_TRUE(install.ExitedWith(0)) << install.output << install.error;
}

std::map<std::string, std::string> InstallFixture::Environment() const
{
	return {
	        {"XDG_CONFIG_HOME", SettingsFolder()},
	        {"NEWSPERCH_RUNTIME_DIR", fFolder + "/runtime"},
	        {"HOME", fFolder + "/home"},
	        {"BROWSER", "/bin/true"},
	};
}

} // namespace install_test
