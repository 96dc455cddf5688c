// The tray's items kept from one run of the host to the next: what was added and not removed is
// added again when the next host starts, so that a replicant is back after a log-in without its
// program running again. The list is a small file in the user's settings folder, one line per
// item, `item "<file>"` (quoted as the event lines are), replaced whole at every change and
// readable by its owner alone. A host that stops does not remove its items: they stay listed.
#pragma once

#include <SupportDefs.h>

#include <mutex>
#include <string>
#include <vector>

namespace DeskbarHost {

class Tray;

// The list's text for these files, and the files in such a text. Parsing keeps the lines that it
// can read and gives one reason per line that it cannot.
std::string FormatItemList(const std::vector<std::string>& files);
std::vector<std::string> ParseItemList(const std::string& text, std::vector<std::string>* problems);

class RememberedItems {
public:
	// Keeps the list in the file at `path`; an empty path keeps nothing.
	explicit RememberedItems(std::string path) : fPath(std::move(path)) {}
	RememberedItems(const RememberedItems&) = delete;
	RememberedItems& operator=(const RememberedItems&) = delete;

	// "newsperch-deskbar-items" in the user's settings folder, which is made when it is missing;
	// empty when there is no such folder.
	static std::string DefaultPath();

	// Adds the listed items to the tray, in the list's order, then writes the list anew from what
	// the tray shows. An entry whose file has gone is dropped with a line on standard error; so is
	// one that the tray refuses (its "refused" line says why). Changes that Remember reports before
	// this ends are left to its final write. Call once, on one thread.
	void Restore(Tray& tray);

	// Writes the tray's items as the list, once Restore has ended: before that the list still holds
	// what the last host left, which a request served before the restore must not overwrite. Any
	// thread: calls are taken one at a time, each writing what the tray shows then, so the last
	// change is the one that stays. A failure is said once on standard error; the tray goes on.
	void Remember(const Tray& tray);

private:
	// Called with fLock held.
	void Write(const Tray& tray);

	const std::string fPath;
	std::mutex fLock;
	// Guarded by fLock: whether Restore has ended, and whether Remember was called before that.
	bool fRestored = false;
	bool fChangedBeforeRestore = false;
};

} // namespace DeskbarHost
