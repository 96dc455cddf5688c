#include "HostModel.h"

namespace DeskbarHost {

namespace {

bool FindLabel(const std::vector<InterfaceHost::MenuEntry>& entries, const std::string& label,
               InterfaceHost::MenuChoice* path)
{
	for (size_t i = 0; i < entries.size(); i++) {
		const InterfaceHost::MenuEntry& entry = entries[i];
		if (entry.separator)
			continue;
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

PickResult ResolvePick(const MenuPick& pick, const InterfaceHost::MenuDescription& menu,
                       InterfaceHost::MenuChoice* choice)
{
	choice->clear();
	switch (pick.kind) {
	case MenuPick::Kind::None:
		return PickResult::Chosen;
	case MenuPick::Kind::Index:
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
