/*
 * Gets a tray view in two stages that share one dlopen handle. LoadDeskbarItem has the add-on's
 * exported function make a first view, archives and destroys it, then passes archive and handle to
 * RebuildView. That picks the image to search and tries the archive's class names in order, with
 * InstantiateSymbol giving the name for dlsym. Failures return a status and a text in *reason;
 * *view is set only on success.
 */
#include "AddOnLoader.h"

#include <Entry.h>
#include <Message.h>
#include <Roster.h>
#include <View.h>

#include <dlfcn.h>
#include <sys/stat.h>

namespace DeskbarHost {

namespace {

typedef BView* (*deskbar_item_func)();

bool IsIdentifier(const std::string& text)
{
	if (text.empty() || (text[0] >= '0' && text[0] <= '9'))
		return false;
	for (char c : text) {
		bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
		if (!letter && !(c >= '0' && c <= '9') && c != '_')
			return false;
	}
	return true;
}

std::string LoaderError()
{
	// dlerror clears the error it returns, so this must be called once, straight after the failed
	// call. Null cannot become a std::string, hence the substitute text.
	const char* error = dlerror();
	return error != nullptr ? error : "unknown loader error";
}

} // namespace

std::string InstantiateSymbol(const std::string& className)
{
	// A nested name: "N", then each part as its length and its text, then the function's own
	// name the same way and "E"; the parameter list is one pointer to BMessage.
	std::string symbol = "_ZN";
	size_t start = 0;
	for (;;) {
		size_t end = className.find("::", start);
		std::string part =
		        className.substr(start, end == std::string::npos ? std::string::npos : end - start);
		// Also refuses the empty part that "a::" or "::B" leaves.
		if (!IsIdentifier(part))
			return "";
		// For "a::B" the loop appends "1a" and then "1B", giving
		// "_ZN1a1B11InstantiateEP8BMessage".
		symbol += std::to_string(part.size()) + part;
		if (end == std::string::npos)
			break;
		start = end + 2;
	}
	return symbol + "11InstantiateEP8BMessage";
}

status_t RebuildView(BMessage* archive, void* fallbackImage, std::unique_ptr<BView>* view,
                     std::string* reason)
{
	void* image = fallbackImage;
	const char* signature = nullptr;
	// A signature that is present overrides fallbackImage, even when its file cannot be found or
	// loaded.
	if (archive->FindString("add_on", &signature) == B_OK) {
		entry_ref ref;
		if (be_roster->FindApp(signature, &ref) != B_OK || ref.path() == nullptr) {
			*reason = std::string("no loaded file carries the signature ") + signature;
			return B_BAD_TYPE;
		}
		// RTLD_NOLOAD yields a handle only if the file is already loaded; null leads to a real
		// load.
		image = dlopen(ref.path(), RTLD_NOW | RTLD_NOLOAD);
		if (image == nullptr)
			image = dlopen(ref.path(), RTLD_NOW);
		if (image == nullptr) {
			*reason = "cannot load " + std::string(ref.path()) + ": " + LoaderError();
			return B_BAD_TYPE;
		}
	}
	if (image == nullptr) {
		*reason = "the archive names no add-on";
		return B_BAD_TYPE;
	}

	const char* className = nullptr;
	for (int32 i = 0; archive->FindString("class", i, &className) == B_OK; i++) {
		std::string symbol = InstantiateSymbol(className);
		// An unusable name or a missing symbol only moves the search on to the next class.
		if (symbol.empty())
			continue;
		auto instantiate = reinterpret_cast<instantiation_func>(dlsym(image, symbol.c_str()));
		if (instantiate == nullptr)
			continue;
		BArchivable* object = instantiate(archive);
		// Null for a null object as well as for one that is no BView; the delete is harmless on
		// null. Later classes are not tried.
		BView* rebuilt = dynamic_cast<BView*>(object);
		if (rebuilt == nullptr) {
			delete object;
			*reason = std::string(className) + "::Instantiate made no view";
			return B_BAD_TYPE;
		}
		view->reset(rebuilt);
		return B_OK;
	}
	*reason = "no class of the archive can be instantiated";
	return B_BAD_TYPE;
}

status_t LoadDeskbarItem(const std::string& path, std::unique_ptr<BView>* view, std::string* reason)
{
	struct stat info;
	if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
		*reason = path.empty() ? "no file named" : "no file there";
		return B_ENTRY_NOT_FOUND;
	}
	void* image = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (image == nullptr) {
		*reason = LoaderError();
		return B_NOT_AN_EXECUTABLE;
	}
	auto makeItem = reinterpret_cast<deskbar_item_func>(dlsym(image, "instantiate_deskbar_item"));
	if (makeItem == nullptr) {
		// None of its code has run beyond its initialisers, so it may go again.
		dlclose(image);
		*reason = "the file exports no instantiate_deskbar_item";
		return B_BAD_TYPE;
	}

	std::unique_ptr<BView> made(makeItem());
	if (made == nullptr) {
		*reason = "instantiate_deskbar_item made no view";
		return B_BAD_TYPE;
	}
	BMessage archive;
	// True archives the child views too.
	made->Archive(&archive, true);
	made.reset();
	return RebuildView(&archive, image, view, reason);
}

} // namespace DeskbarHost
