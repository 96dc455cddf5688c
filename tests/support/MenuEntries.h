// Menu entries as a menu's description holds them, for tests that build a menu by hand. For
// tests that link the interface kit.
#pragma once

#include <InterfaceHost.h>

namespace menu_test {

inline InterfaceHost::MenuEntry Item(const char* label)
{
	InterfaceHost::MenuEntry entry;
	entry.label = label;
	return entry;
}

inline InterfaceHost::MenuEntry Separator()
{
	InterfaceHost::MenuEntry entry;
	entry.separator = true;
	return entry;
}

} // namespace menu_test
