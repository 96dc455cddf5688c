/*
 * Describes menus as text and passes menu choices from the thread that reads commands to the one
 * that waits in an open menu. Queue and Next share a first-in, first-out queue under fLock, and
 * Shutdown ends the waiting for good.
 */
#include "MenuChooser.h"

#include "HostText.h"

namespace DeskbarHost {

namespace {

void DescribeEntries(const std::vector<InterfaceHost::MenuEntry>& entries, std::string* out)
{
	for (const InterfaceHost::MenuEntry& entry : entries) {
		if (!out->empty())
			*out += ' ';
		if (entry.separator) {
			*out += '-';
			continue;
		}
		*out += Quote(entry.label);
		// A submenu reads as "File" { "Open" - "Quit" }, an empty one as its label and { }.
		if (entry.hasSubmenu) {
			*out += " {";
			std::string inner;
			DescribeEntries(entry.submenu, &inner);
			if (!inner.empty())
				*out += ' ' + inner;
			*out += " }";
		}
	}
}

} // namespace

std::string DescribeMenu(const InterfaceHost::MenuDescription& menu)
{
	std::string out;
	DescribeEntries(menu.items, &out);
	return out;
}

bool ResolveChoice(const MenuPick& pick, const InterfaceHost::MenuDescription& menu,
                   InterfaceHost::MenuChoice* choice, std::string* error)
{
	switch (ResolvePick(pick, menu, choice)) {
	case PickResult::Chosen:
		return true;
	case PickResult::NoSuchIndex:
		*error = "no menu entry at index " + std::to_string(pick.index);
		return false;
	case PickResult::NoSuchLabel:
		*error = "no menu entry " + Quote(pick.label);
		return false;
	}
	return false;
}

void MenuChooser::Queue(const MenuPick& pick)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fChoices.push_back(pick);
	}
	fQueued.notify_all();
}

MenuPick MenuChooser::Next()
{
	std::unique_lock<std::mutex> guard(fLock);
	// The condition is checked under the lock before sleeping, so a choice queued earlier is not
	// missed.
	fQueued.wait(guard, [this] { return fShutdown || !fChoices.empty(); });
	// Shutdown goes first: choices still queued are not handed out.
	if (fShutdown)
		return MenuPick();
	MenuPick pick = fChoices.front();
	fChoices.pop_front();
	return pick;
}

void MenuChooser::Shutdown()
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fShutdown = true;
	}
	fQueued.notify_all();
}

} // namespace DeskbarHost
