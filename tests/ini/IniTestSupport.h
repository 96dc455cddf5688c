// Helpers shared by the INI engine's tests: a compact description of a document, a check of the
// tree's invariants, a temporary folder, whole-file reads and writes, and capture of stdout.
#pragma once

#include <IniFile.h>

#include <functional>
#include <string>

// "[S];k=v;j=w;[T]": sections in brackets, each followed by its keys, all joined by ";" (which
// the reader never lets into a name or a value).
std::string Describe(const IniFile& document);

// Counts, links and texts of every list and node below list agree (gtest failures otherwise).
void CheckTree(const NodeList& list);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;

	const std::string& Path() const { return path; }
	std::string File(const std::string& name) const { return path + "/" + name; }
	// Names of the entries in the folder, sorted.
	std::string Listing() const;

private:
	std::string path;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// What run prints to standard output.
std::string CaptureStdout(const std::function<void()>& run);
