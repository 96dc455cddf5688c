// Turning a Deskbar add-on's file into a view for the tray: load the file, make its view with the
// exported instantiate_deskbar_item, archive that view and rebuild the tray's view from the
// archive, as the platform rebuilds any archived object: through its "add_on" field (the
// signature of the file that holds the class) and its "class" field (the class names, the most
// derived first), whose static Instantiate is found in that file by its symbol.
//
// A loaded file stays loaded for the life of the process, even after its item is removed: a
// thread that its code started (a feed check) may still run in it.
#pragma once

#include <SupportDefs.h>

#include <memory>
#include <string>

class BMessage;
class BView;

namespace DeskbarHost {

// The symbol of `className`'s static Instantiate(BMessage*) as the C++ compiler names it
// ("DeskbarView" gives "_ZN11DeskbarView11InstantiateEP8BMessage"; "a::B" names a class B in the
// namespace a). Empty when the text is no C++ class name.
std::string InstantiateSymbol(const std::string& className);

// Rebuilds a view from `archive`, looking for the class in the file that carries the signature
// in "add_on" (loading it when it is not loaded yet) or, without that field, in `fallbackImage`
// (a dlopen handle; may be null). B_OK with *view; B_BAD_TYPE with the reason in *reason when no
// class of the archive can be found or what it builds is no view.
status_t RebuildView(BMessage* archive, void* fallbackImage, std::unique_ptr<BView>* view,
                     std::string* reason);

// The whole road for the add-on at `path`. B_OK with *view; otherwise the reason in *reason and
// B_ENTRY_NOT_FOUND (no file there), B_NOT_AN_EXECUTABLE (it cannot be loaded), B_BAD_TYPE (no
// instantiate_deskbar_item, no view from it, or no view rebuilt from its archive).
status_t LoadDeskbarItem(const std::string& path, std::unique_ptr<BView>* view, std::string* reason);

} // namespace DeskbarHost
