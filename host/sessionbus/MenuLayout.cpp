/*
 * Turns a menu description into a tree of dbusmenu nodes and compares two such trees. MenuIds
 * carries a map from entry keys to ids from one Build to the next, so an entry that is still there
 * keeps its id. Diff pairs children by position, so its result describes the whole change only for
 * trees that SameShape accepts.
 */
#include "MenuLayout.h"

namespace DeskbarHost {

namespace {

// Never the start of a label's key: a label is text, and this is a control byte.
constexpr char kSeparatorKey[] = "\x01separator";

void Diff(const MenuNode& before, const MenuNode& after, PropertyChanges* changes)
{
	MenuProperties updated;
	for (const auto& [name, value] : after.properties) {
		auto old = before.properties.find(name);
		if (old == before.properties.end() || old->second != value)
			updated[name] = value;
	}
	std::vector<std::string> removed;
	for (const auto& [name, value] : before.properties) {
		if (after.properties.count(name) == 0)
			removed.push_back(name);
	}
	if (!updated.empty())
		changes->updated.emplace_back(after.id, std::move(updated));
	if (!removed.empty())
		changes->removed.emplace_back(after.id, std::move(removed));
	// Children past the shorter list are not reported; a differing count is for SameShape to find.
	for (size_t i = 0; i < after.children.size() && i < before.children.size(); i++)
		Diff(before.children[i], after.children[i], changes);
}

} // namespace

MenuNode MenuIds::Build(const InterfaceHost::MenuDescription& menu)
{
	MenuNode root;
	root.id = 0;
	root.properties["children-display"] = std::string("submenu");
	std::map<std::string, int32> counts;
	std::map<std::string, int32> ids;
	Add(menu.items, &root, &counts, &ids);
	// Add reads the old ids while it fills the new ones, so they are swapped only here. An entry
	// missing from this menu is forgotten, and gets a new id if it returns.
	fIds = std::move(ids);
	return root;
}

void MenuIds::Add(const std::vector<InterfaceHost::MenuEntry>& entries, MenuNode* parent,
                  std::map<std::string, int32>* counts, std::map<std::string, int32>* ids)
{
	for (const InterfaceHost::MenuEntry& entry : entries) {
		std::string base = entry.separator ? std::string(kSeparatorKey) : entry.label;
		// Equal labels are told apart by their count over the whole tree, submenus included: with
		// two entries News, removing the first gives its id to the second. The zero byte keeps
		// News1 with count 0 apart from News with count 10.
		std::string key = base + '\0' + std::to_string((*counts)[base]++);
		auto known = fIds.find(key);
		int32 id = known != fIds.end() ? known->second : fNext++;
		(*ids)[key] = id;

		MenuNode node;
		node.id = id;
		node.properties["visible"] = true;
		node.properties["enabled"] = entry.enabled;
		if (entry.separator) {
			node.properties["type"] = std::string("separator");
		} else {
			node.label = entry.label;
			node.properties["label"] = MnemonicSafe(entry.label);
			// An unmarked entry has no toggle properties at all, so taking the mark away shows up
			// in Diff as removed names.
			if (entry.marked) {
				node.properties["toggle-type"] = std::string("checkmark");
				node.properties["toggle-state"] = int32(1);
			}
		}
		if (entry.hasSubmenu && !entry.separator) {
			node.properties["children-display"] = std::string("submenu");
			Add(entry.submenu, &node, counts, ids);
		}
		node.choosable = entry.enabled && !entry.separator && !entry.hasSubmenu;
		parent->children.push_back(std::move(node));
	}
}

const std::set<std::string, std::less<>>& MenuPropertyNames()
{
	// These are the names that Build and Add set; a property added there belongs here too.
	static const std::set<std::string, std::less<>> names = {
	        "children-display", "enabled", "label", "toggle-state", "toggle-type", "type", "visible"};
	return names;
}

// In dbusmenu a single underscore marks the access key and a doubled one is drawn as one, so
// my_file becomes my__file.
std::string MnemonicSafe(const std::string& label)
{
	std::string safe;
	for (char c : label) {
		safe += c;
		if (c == '_')
			safe += '_';
	}
	return safe;
}

// The result points into the tree given, and holds only while that tree is unchanged.
const MenuNode* FindNode(const MenuNode& root, int32 id)
{
	if (root.id == id)
		return &root;
	for (const MenuNode& child : root.children) {
		if (const MenuNode* found = FindNode(child, id))
			return found;
	}
	return nullptr;
}

// Compares ids and their order, not properties: two entries that swap places make another shape, a
// changed enabled state does not.
bool SameShape(const MenuNode& a, const MenuNode& b)
{
	if (a.id != b.id || a.children.size() != b.children.size())
		return false;
	for (size_t i = 0; i < a.children.size(); i++) {
		if (!SameShape(a.children[i], b.children[i]))
			return false;
	}
	return true;
}

PropertyChanges DiffProperties(const MenuNode& before, const MenuNode& after)
{
	PropertyChanges changes;
	Diff(before, after, &changes);
	return changes;
}

} // namespace DeskbarHost
