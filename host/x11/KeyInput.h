// What a key pressed on the display types into a kit window: the kit's key bytes for Tab,
// Backspace, Return, Escape, Delete and the arrows, and the UTF-8 text of every other key that
// types something.
#pragma once

#include <string>

#include <X11/Xlib.h>

namespace DeskbarHost {

// Empty for a key that types nothing (a modifier alone, a control combination). `ic` may be null:
// the key's symbol then gives the text.
std::string KeyBytes(XKeyEvent* event, XIC ic);

} // namespace DeskbarHost
