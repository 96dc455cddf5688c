/*
 * Stores the paths of the tray's items in a file and adds them back at the next start. Restore
 * reads and parses the list, hands each file to the tray and writes the result; Remember writes
 * the list again after later changes. fRestored, under fLock, keeps Remember from writing before
 * Restore has finished.
 */
#include "RememberedItems.h"

#include <FindDirectory.h>
#include <ReadSmallFile.h>
#include <ReplaceFile.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "HostText.h"
#include "Tray.h"
#include "Troubles.h"

namespace DeskbarHost {

namespace {

constexpr char kListName[] = "newsperch-deskbar-items";
// A tray holds nine items; a list much longer than theirs was not written by a host.
constexpr size_t kListLimit = 64 * 1024;
constexpr char kRememberTrouble[] = "remembered items";

} // namespace

// Quote escapes line ends, so a file name that contains one still takes a single line.
std::string FormatItemList(const std::vector<std::string>& files)
{
	std::string text;
	for (const std::string& file : files)
		text += "item " + Quote(file) + "\n";
	return text;
}

std::vector<std::string> ParseItemList(const std::string& text, std::vector<std::string>* problems)
{
	std::vector<std::string> files;
	size_t start = 0;
	// The number counts blank lines too, so that a reported problem points at the right line of
	// the file.
	for (int number = 1; start < text.size(); number++) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		std::string line = text.substr(start, end - start);
		start = end + 1;

		std::vector<Word> words;
		std::string error;
		if (!SplitWords(line, &words, &error)) {
			problems->push_back("line " + std::to_string(number) + ": " + error);
			continue;
		}
		if (words.empty())
			continue;
		// The path must be quoted and absolute: item "/a/b" is kept, while item /a/b and item "b"
		// are reported.
		if (words.size() != 2 || words[0].quoted || words[0].text != "item" || !words[1].quoted ||
		    words[1].text.empty() || words[1].text[0] != '/') {
			problems->push_back("line " + std::to_string(number) + ": not an item with an absolute file");
			continue;
		}
		files.push_back(words[1].text);
	}
	return files;
}

std::string RememberedItems::DefaultPath()
{
	char folder[4096];
	if (find_directory(B_USER_SETTINGS_DIRECTORY, folder, sizeof(folder), true) != B_OK)
		return "";
	return std::string(folder) + "/" + kListName;
}

void RememberedItems::Restore(Tray& tray)
{
	if (fPath.empty())
		return;
	std::string text;
	std::string why;
	ReadResult read = ReadSmallFile(fPath.c_str(), kListLimit, &text, &why);
	// A result that is neither Read nor Failed passes without a message.
	if (read == ReadResult::Read) {
		std::vector<std::string> problems;
		std::vector<std::string> files = ParseItemList(text, &problems);
		for (const std::string& problem : problems)
			SayTrouble("dropped from the remembered items in " + fPath + ", " + problem);
		for (const std::string& file : files) {
			struct stat info;
			// Only a missing file or folder drops the entry here; after any other stat error the
			// tray still tries the file and decides.
			if (stat(file.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
				SayTrouble("dropped the remembered item " + Quote(file) + ": its file has gone");
				continue;
			}
			int32 id = -1;
			// fLock is not held here: a change listener that calls Remember during AddItem would
			// otherwise wait for itself.
			status_t added = tray.AddItem(file, &id);
			if (added != B_OK)
				SayTrouble("dropped the remembered item " + Quote(file) + ": " + StatusName(added));
		}
	} else if (read == ReadResult::Failed) {
		SayTrouble("cannot read the remembered items in " + fPath + ": " + why);
	}

	std::lock_guard<std::mutex> guard(fLock);
	// Set under the same lock as the write, so a Remember that was waiting writes afterwards, with
	// the newer state.
	fRestored = true;
	// Without a list that could be read, there is only something to write when the tray changed.
	if (read == ReadResult::Read || fChangedBeforeRestore)
		Write(tray);
}

void RememberedItems::Remember(const Tray& tray)
{
	if (fPath.empty())
		return;
	std::lock_guard<std::mutex> guard(fLock);
	if (!fRestored) {
		fChangedBeforeRestore = true;
		return;
	}
	Write(tray);
}

void RememberedItems::Write(const Tray& tray)
{
	std::vector<std::string> files;
	// Items takes the tray's own lock while fLock is held, so Remember must not be called with the
	// tray's lock held.
	for (const TrayItem& item : tray.Items())
		files.push_back(item.path);
	std::string text = FormatItemList(files);
	std::string why;
	// An empty tray stores an empty file, which the next Restore reads as a list without items.
	bool stored = ReplaceFile(
	        fPath.c_str(), FileAccess::OwnerOnly,
	        [&text](FILE* stream) { return std::fputs(text.c_str(), stream) >= 0; }, &why);
	if (!stored)
		StartTrouble(kRememberTrouble, "cannot remember the items in " + fPath + ": " + why);
	else
		EndTrouble(kRememberTrouble, "the items are remembered in " + fPath + " again");
}

} // namespace DeskbarHost
