#include "CanberraDrivers.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace DeskbarHost {

namespace {

// libcanberra names its modules "libcanberra-<driver>.so", in a folder "libcanberra-<version>".
bool IsDriverModule(std::string_view path)
{
	constexpr std::string_view kPrefix = "libcanberra-";
	size_t slash = path.rfind('/');
	if (slash == std::string_view::npos)
		return false;
	std::string_view folder = path.substr(0, slash);
	folder.remove_prefix(folder.rfind('/') + 1);
	return path.substr(slash + 1).starts_with(kPrefix) && folder.starts_with(kPrefix);
}

int CollectDriverModule(dl_phdr_info* info, size_t, void* modules)
{
	if (info->dlpi_name != nullptr && IsDriverModule(info->dlpi_name))
		static_cast<std::vector<std::string>*>(modules)->emplace_back(info->dlpi_name);
	return 0;
}

} // namespace

void KeepCanberraDriversLoaded()
{
	static std::mutex lock;
	static std::set<std::string> kept;
	// The loader's list is read first: dlopen must not be called while dl_iterate_phdr holds it.
	std::vector<std::string> modules;
	dl_iterate_phdr(CollectDriverModule, &modules);
	std::lock_guard<std::mutex> guard(lock);
	for (const std::string& module : modules) {
		if (kept.count(module) != 0)
			continue;
		// The handle is never closed: with it, and RTLD_NODELETE, the last dlclose of
		// libcanberra's own leaves the module (and the libraries it needs) where it is.
		if (dlopen(module.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr)
			kept.insert(module);
	}
}

} // namespace DeskbarHost
