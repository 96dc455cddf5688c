// Folders and environment values that a test owns for its lifetime, so that the user's real
// settings folder is never touched and every test starts from nothing.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

// Sets an environment variable for its lifetime and then restores the earlier value (or its
// absence).
class EnvironmentValue {
public:
	EnvironmentValue(const char* name, const std::string& value) : fName(name)
	{
		if (const char* previous = getenv(name))
			fPrevious = previous;
		setenv(name, value.c_str(), 1);
	}
	~EnvironmentValue()
	{
		if (fPrevious)
			setenv(fName.c_str(), fPrevious->c_str(), 1);
		else
			unsetenv(fName.c_str());
	}
	EnvironmentValue(const EnvironmentValue&) = delete;
	EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
	std::string fName;
	std::optional<std::string> fPrevious;
};

// A fresh folder (mode 0700, as private folders must be), removed with what it holds. Its path is
// empty when no folder could be made.
class TemporaryFolder {
public:
	explicit TemporaryFolder(const char* stem)
	{
		std::string pattern =
		        (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
		if (mkdtemp(pattern.data()) != nullptr)
			fPath = pattern;
	}
	~TemporaryFolder()
	{
		std::error_code ignored;
		if (!fPath.empty())
			std::filesystem::remove_all(fPath, ignored);
	}
	TemporaryFolder(const TemporaryFolder&) = delete;
	TemporaryFolder& operator=(const TemporaryFolder&) = delete;

	const std::filesystem::path& Path() const { return fPath; }

private:
	std::filesystem::path fPath;
};

// A fresh folder that stands as the user's settings folder while it lives: find_directory gives
// it (through XDG_CONFIG_HOME), and the earlier value comes back afterwards. A test may point the
// variable elsewhere meanwhile; the destructor restores it all the same.
class PrivateSettingsFolder {
public:
	explicit PrivateSettingsFolder(const char* stem)
	    : fFolder(stem), fHome("XDG_CONFIG_HOME", fFolder.Path().string())
	{
	}

	const std::filesystem::path& Path() const { return fFolder.Path(); }

private:
	// Made before the variable points at it, removed after the variable is restored.
	TemporaryFolder fFolder;
	EnvironmentValue fHome;
};
