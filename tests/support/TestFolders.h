// Folders, environment values and the file creation mask that a test owns for its lifetime, so
// that the user's real folders are never touched and every test starts from nothing; and
// whole-file reads and writes.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Keeps an environment variable's value, or its absence, and puts it back when it goes.
class EnvironmentValue {
public:
	explicit EnvironmentValue(const char* name);
	// Sets the variable to `value` meanwhile.
	EnvironmentValue(const char* name, const std::string& value);
	~EnvironmentValue();
	EnvironmentValue(const EnvironmentValue&) = delete;
	EnvironmentValue& operator=(const EnvironmentValue&) = delete;

	// Sets the variable, or with nothing removes it, until this goes.
	void Set(const std::optional<std::string>& value);

private:
	std::string fName;
	std::optional<std::string> fPrevious;
};

// A fresh folder (mode 0700, as private folders must be) under the system's temporary folder,
// named after `stem`, and removed with all it holds when this goes. Its path is empty when no
// folder could be made.
class TemporaryFolder {
public:
	explicit TemporaryFolder(const char* stem = "newsperch-test");
	~TemporaryFolder();
	TemporaryFolder(const TemporaryFolder&) = delete;
	TemporaryFolder& operator=(const TemporaryFolder&) = delete;

	const std::filesystem::path& Path() const { return fPath; }
	// The path of `name` in the folder.
	std::string File(const std::string& name) const { return (fPath / name).string(); }
	// Writes `bytes` to the file `name` in the folder, replacing any; its path.
	std::string Write(const std::string& name, std::string_view bytes) const;
	std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
	// The names of the entries in the folder, as ::Listing gives them.
	std::string Listing() const;

private:
	std::filesystem::path fPath;
};

// A fresh folder that stands as the user's settings folder while it lives: find_directory gives
// it (through XDG_CONFIG_HOME), and the earlier value comes back afterwards. A test may point the
// variable elsewhere meanwhile; the destructor restores it all the same.
class PrivateSettingsFolder {
public:
	explicit PrivateSettingsFolder(const char* stem = "newsperch-settings");

	const std::filesystem::path& Path() const { return fFolder.Path(); }
	// The system's settings file in the folder.
	std::filesystem::path SettingsFile() const { return fFolder.Path() / "Tarnwick"; }
	void WriteSettings(std::string_view text) const;
	// The settings file's bytes, or nothing when there is no file.
	std::optional<std::string> ReadSettings() const;
	// The names of the entries in the folder, as ::Listing gives them.
	std::string Listing() const;

private:
	// Made before the variable points at it, removed after the variable is restored.
	TemporaryFolder fFolder;
	EnvironmentValue fHome;
};

// Sets the process's file mode creation mask for its lifetime, then puts the earlier one back.
class ScopedUmask {
public:
	explicit ScopedUmask(mode_t mask) : fSaved(umask(mask)) {}
	~ScopedUmask() { umask(fSaved); }
	ScopedUmask(const ScopedUmask&) = delete;
	ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
	const mode_t fSaved;
};

// The names of the entries in `folder`, sorted, one blank between two; empty when it cannot be
// read.
std::string Listing(const std::filesystem::path& folder);

// Writes `bytes` as the whole file at `path`, replacing any; a test failure when it cannot.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The whole file at `path`; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
