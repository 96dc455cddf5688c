// The front ends of a session as one: every event goes to each started one in the order they were
// added, and a menu goes to the one whose click opened it. Filled on the session's thread before
// any of them starts (a started one may raise events while the next starts), and left as it is
// until the process ends: a view's thread may still be raising an event while the host shuts
// down.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "FrontEnd.h"

namespace DeskbarHost {

class FrontEnds : public HostEvents {
public:
	// Before any is started.
	void Add(std::unique_ptr<FrontEnd> frontEnd);
	// Starts them in order (FrontEnd::Start); false at the first that fails, the rest not started.
	bool StartAll();
	// Stops the started ones (FrontEnd::Stop); events still reach them until Stopped.
	void StopAll();
	// Runs `touched` on the raising thread whenever an event comes, before it reaches the front
	// ends: how the session knows it is busy. Before any is started.
	void OnEveryEvent(std::function<void()> touched) { fTouched = std::move(touched); }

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
	struct Entry {
		std::unique_ptr<FrontEnd> frontEnd;
		std::atomic<bool> started{false};
	};
	// The started front ends, in order. Every event asks for them, and so tells fTouched.
	std::vector<FrontEnd*> Started() const;

	std::vector<std::unique_ptr<Entry>> fFrontEnds;
	std::function<void()> fTouched;
};

} // namespace DeskbarHost
