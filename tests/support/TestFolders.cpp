/*
 * Gives a test its own folder, environment values and settings file, and undoes each of them in a
 * destructor, so cleanup also runs when a test returns early. PrivateSettingsFolder joins the
 * other two classes: it makes a TemporaryFolder and points XDG_CONFIG_HOME at it through an
 * EnvironmentValue. The free functions at the end do the file work, and the methods pass their
 * paths to them. Problems in making a folder or writing a file are reported as test failures, not
 * thrown.
 */
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

EnvironmentValue::EnvironmentValue(const char* name) : fName(name)
{
	if (const char* previous = getenv(name))
		fPrevious = previous;
}

// The delegated constructor saves the earlier value first; setting before that would lose it.
EnvironmentValue::EnvironmentValue(const char* name, const std::string& value) : EnvironmentValue(name)
{
	Set(value);
}

EnvironmentValue::~EnvironmentValue()
{
	Set(fPrevious);
}

void EnvironmentValue::Set(const std::optional<std::string>& value)
{
	// An empty string still sets the variable; only nullopt removes it, so a variable that was
	// absent before becomes absent again.
	if (value)
		setenv(fName.c_str(), value->c_str(), 1);
	else
		unsetenv(fName.c_str());
}

TemporaryFolder::TemporaryFolder(const char* stem)
{
	std::error_code error;
	std::filesystem::path base = std::filesystem::temp_directory_path(error);
	if (error)
		base = "/tmp";
	std::string pattern = (base / (std::string(stem) + "-XXXXXX")).string();
	// mkdtemp overwrites the six X's in place, so afterwards `pattern` is the real path.
	if (mkdtemp(pattern.data()) != nullptr)
		fPath = pattern;
	else
		ADD_FAILURE() << "no temporary folder " << pattern;
}

TemporaryFolder::~TemporaryFolder()
{
	std::error_code ignored;
	// The path is empty when mkdtemp failed, and then there is nothing to remove.
	if (!fPath.empty())
		std::filesystem::remove_all(fPath, ignored);
}

std::string TemporaryFolder::Write(const std::string& name, std::string_view bytes) const
{
	std::string path = File(name);
	WriteFile(path, bytes);
	return path;
}

std::string TemporaryFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
	return Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string TemporaryFolder::Listing() const
{
	return ::Listing(fPath);
}

PrivateSettingsFolder::PrivateSettingsFolder(const char* stem)
    : fFolder(stem), fHome("XDG_CONFIG_HOME", fFolder.Path().string())
{
}

void PrivateSettingsFolder::WriteSettings(std::string_view text) const
{
	WriteFile(SettingsFile(), text);
}

std::optional<std::string> PrivateSettingsFolder::ReadSettings() const
{
	std::error_code error;
	// ReadFile gives an empty string for a missing file too, so this check is what tells "no file"
	// from "empty file".
	if (!std::filesystem::exists(SettingsFile(), error))
		return std::nullopt;
	return ReadFile(SettingsFile());
}

std::string PrivateSettingsFolder::Listing() const
{
	return ::Listing(fFolder.Path());
}

std::string Listing(const std::filesystem::path& folder)
{
	std::vector<std::string> names;
	std::error_code ignored;
	for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
		names.push_back(entry.path().filename().string());
	// Directory order is unspecified; sorting lets a test compare the text directly, as "a b" for
	// files b and a.
	std::sort(names.begin(), names.end());
	std::string text;
	for (const std::string& name : names)
		text += (text.empty() ? "" : " ") + name;
	return text;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), std::streamsize(bytes.size()));
	// Closing flushes the buffer, so an error that shows only then is still seen by the check
	// below.
	out.close();
	EXPECT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadFile(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
