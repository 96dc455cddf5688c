/*
 * Works out a program's display name from its resources or path, and turns a person's menu pick
 * into the path of indexes leading to the entry.
 */
#include "HostModel.h"

#include <AppResources.h>
#include <Resources.h>

#include <cstring>

namespace DeskbarHost {

namespace {

bool FindLabel(const std::vector<InterfaceHost::MenuEntry>& entries, const std::string& label,
               InterfaceHost::MenuChoice* path)
{
	for (size_t i = 0; i < entries.size(); i++) {
		const InterfaceHost::MenuEntry& entry = entries[i];
		if (entry.separator)
			continue;
		// The index stays in the path only while its branch may hold the label: a match at entry 1
		// of the submenu under entry 2 leaves {2, 1}.
		path->push_back(int32(i));
		if (entry.label == label)
			return true;
		if (entry.hasSubmenu && FindLabel(entry.submenu, label, path))
			return true;
		path->pop_back();
	}
	return false;
}

} // namespace

std::string ProgramName(const std::string& path)
{
	BResources resources;
	size_t length = 0;
	const char* data = nullptr;
	if (resources.SetTo(path.c_str()) == B_OK)
		data = static_cast<const char*>(
		        resources.LoadResource(B_MIME_STRING_TYPE, B_APP_SIGNATURE_RESOURCE, &length));
	if (data != nullptr) {
		// The data may or may not end in a null byte; strnlen stops at one or at length.
		std::string signature(data, strnlen(data, length));
		size_t dot = signature.find_last_of("./");
		std::string last = dot == std::string::npos ? signature : signature.substr(dot + 1);
		// A signature ending in "." or "/" leaves nothing here, so the file's name is used.
		if (!last.empty())
			return last;
	}
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

PickResult ResolvePick(const MenuPick& pick, const InterfaceHost::MenuDescription& menu,
                       InterfaceHost::MenuChoice* choice)
{
	choice->clear();
	switch (pick.kind) {
	case MenuPick::Kind::None:
		return PickResult::Chosen;
	case MenuPick::Kind::Index:
		// Separators take up an index but cannot be picked: with one at 1, the entry below it is
		// 2.
		if (pick.index < 0 || size_t(pick.index) >= menu.items.size() || menu.items[pick.index].separator)
			return PickResult::NoSuchIndex;
		choice->push_back(pick.index);
		return PickResult::Chosen;
	case MenuPick::Kind::Label:
		if (FindLabel(menu.items, pick.label, choice))
			return PickResult::Chosen;
		choice->clear();
		return PickResult::NoSuchLabel;
	}
	return PickResult::NoSuchLabel;
}

} // namespace DeskbarHost
