// The front ends of a session as one: every event goes to each of them in the order they were
// added, and a menu goes to the one whose click opened it. Filled on the session's thread before
// any event can come, and left as it is until the process ends: a view's thread may still be
// raising an event while the host shuts down.
#pragma once

#include <memory>
#include <vector>

#include "FrontEnd.h"

namespace DeskbarHost {

class FrontEnds : public HostEvents {
public:
	// Before the first event only.
	void Add(std::unique_ptr<FrontEnd> frontEnd) { fFrontEnds.push_back(std::move(frontEnd)); }
	const std::vector<std::unique_ptr<FrontEnd>>& All() const { return fFrontEnds; }

	// The front end whose clicks carry `origin`; for no origin, the one that answers menus nobody
	// opened. Null for none.
	FrontEnd* ByOrigin(int32 origin) const;

	void Ready(const std::string& socketPath) override;
	void Stopped() override;
	void ItemAdded(const TrayItem& item) override;
	void ItemRemoved(const TrayItem& item) override;
	void ItemRefused(const std::string& path, status_t status, const std::string& reason) override;
	void PictureChanged(const TrayItem& item, const InterfaceHost::Pixels& picture) override;
	void IconStateChanged(const TrayItem& item, IconState state) override;
	void AttentionChanged(const TrayItem& item, bool attention) override;
	void MenuChanged(const TrayItem& item, const InterfaceHost::MenuDescription& menu,
	                 uint32 revision) override;
	void MenuOpened(const InterfaceHost::MenuDescription& menu) override;
	void WindowShown(const WindowReport& window) override;
	void WindowChanged(const WindowReport& window) override;
	void WindowHidden(const WindowReport& window) override;
	void WindowClosed(const WindowReport& window) override;
	void SoundPlayed(const std::string& event, int32 item) override;
	void SoundsPreferencesOpened() override;
	void LaunchRecorded(const std::string& signature, const BMessage* message) override;
	void PageNotOpened(const std::optional<std::string>& url, const std::string& reason) override;
	void Trouble(const std::string& text) override;

private:
	std::vector<std::unique_ptr<FrontEnd>> fFrontEnds;
};

} // namespace DeskbarHost
