// A pop-up menu as com.canonical.dbusmenu lays it out: a tree of entries, each with an id and its
// properties ("label", "type", "enabled", "visible", "children-display", "toggle-type",
// "toggle-state"), under a root of id 0. Ids stay with an entry from one snapshot of the menu to
// the next, so that an event for an id still means the same entry after news items have come in
// around it.
#pragma once

#include <InterfaceHost.h>
#include <SupportDefs.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace DeskbarHost {

typedef std::variant<bool, int32, std::string> MenuValue;
typedef std::map<std::string, MenuValue> MenuProperties;

struct MenuNode {
	int32 id = 0;
	MenuProperties properties;
	std::vector<MenuNode> children;
	// The entry's label as the menu has it (not made mnemonic-safe), by which a choice is replayed.
	std::string label;
	// An enabled entry that is neither a separator nor a submenu's title.
	bool choosable = false;

	bool operator==(const MenuNode& other) const = default;
};

// The ids of the entries of one menu over its life. An entry is known by its label and by which
// of the entries with that label it is (depth-first); separators by which separator they are. An
// id, once given, never goes to another entry; an entry that left the menu loses its id.
class MenuIds {
public:
	// The tree of `menu` with the ids of the entries that it shares with the last tree built here,
	// and new ids for the others.
	MenuNode Build(const InterfaceHost::MenuDescription& menu);

private:
	void Add(const std::vector<InterfaceHost::MenuEntry>& entries, MenuNode* parent,
	         std::map<std::string, int32>* counts, std::map<std::string, int32>* ids);

	std::map<std::string, int32> fIds;
	int32 fNext = 1;
};

// Every property name that an entry of the tree may have.
const std::set<std::string, std::less<>>& MenuPropertyNames();

// Shells read "_" as the mark of a mnemonic: each is doubled so that it shows as itself.
std::string MnemonicSafe(const std::string& label);

// The node with that id in the tree, or null.
const MenuNode* FindNode(const MenuNode& root, int32 id);

// Whether the two trees hold the same ids in the same places.
bool SameShape(const MenuNode& a, const MenuNode& b);

// What ItemsPropertiesUpdated says between two trees of the same shape: the properties that are
// new or changed per id, and the names of those that went.
struct PropertyChanges {
	std::vector<std::pair<int32, MenuProperties>> updated;
	std::vector<std::pair<int32, std::vector<std::string>>> removed;

	bool Empty() const { return updated.empty() && removed.empty(); }
};
PropertyChanges DiffProperties(const MenuNode& before, const MenuNode& after);

} // namespace DeskbarHost
