// Helpers shared by the INI engine's tests: a compact description of a document, a check of the
// tree's invariants and capture of stdout; and the shared temporary folders and whole-file reads
// and writes.
#pragma once

#include <IniFile.h>

#include "TestFolders.h"

#include <functional>
#include <string>

// "[S];k=v;j=w;[T]": sections in brackets, each followed by its keys, all joined by ";" (which
// the reader never lets into a name or a value).
std::string Describe(const IniFile& document);

// Counts, links and texts of every list and node below list agree (gtest failures otherwise).
void CheckTree(const NodeList& list);

// What run prints to standard output.
std::string CaptureStdout(const std::function<void()>& run);
