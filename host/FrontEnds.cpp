/*
 * Passes each host event on to the started front ends, one after another on the thread that raised
 * it. The events, StopAll and ByOrigin all go through Started, which tells the touched callback
 * and then collects the front ends whose started flag is set. StartAll sets those flags and
 * nothing clears them. There is no lock around the list, so Add must be done before other threads
 * raise events; only the flags are atomic.
 */
#include "FrontEnds.h"

namespace DeskbarHost {

void FrontEnds::Add(std::unique_ptr<FrontEnd> frontEnd)
{
	// An atomic flag can be neither copied nor moved, so the entry lives behind a pointer and the
	// vector can still grow.
	auto entry = std::make_unique<Entry>();
	entry->frontEnd = std::move(frontEnd);
	fFrontEnds.push_back(std::move(entry));
}

bool FrontEnds::StartAll()
{
	for (const auto& entry : fFrontEnds) {
		if (entry->frontEnd->Start() != B_OK)
			return false;
		// Set only after Start succeeded, so events raised during a front end's own Start miss it
		// but reach those before it. If the second of three fails, StopAll later stops just the
		// first.
		entry->started = true;
	}
	return true;
}

void FrontEnds::StopAll()
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->Stop();
}

std::vector<FrontEnd*> FrontEnds::Started() const
{
	// Calling an empty std::function throws, so without a callback this is skipped.
	if (fTouched)
		fTouched();
	std::vector<FrontEnd*> started;
	for (const auto& entry : fFrontEnds) {
		if (entry->started)
			started.push_back(entry->frontEnd.get());
	}
	return started;
}

FrontEnd* FrontEnds::ByOrigin(int32 origin) const
{
	for (FrontEnd* frontEnd : Started()) {
		// With no origin the test is whether the front end answers unclaimed menus, otherwise
		// whether its own origin matches; the earliest added match wins.
		if (origin == kNoOrigin ? frontEnd->AnswersUnclaimedMenus() : frontEnd->Origin() == origin)
			return frontEnd;
	}
	return nullptr;
}

void FrontEnds::Ready(const std::string& socketPath)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->Ready(socketPath);
}

void FrontEnds::Stopped()
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->Stopped();
}

void FrontEnds::ItemAdded(const TrayItem& item)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->ItemAdded(item);
}

void FrontEnds::ItemRemoved(const TrayItem& item)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->ItemRemoved(item);
}

void FrontEnds::ItemRefused(const std::string& path, status_t status, const std::string& reason)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->ItemRefused(path, status, reason);
}

void FrontEnds::PictureChanged(const TrayItem& item, const InterfaceHost::Pixels& picture)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->PictureChanged(item, picture);
}

void FrontEnds::IconStateChanged(const TrayItem& item, IconState state)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->IconStateChanged(item, state);
}

void FrontEnds::AttentionChanged(const TrayItem& item, bool attention)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->AttentionChanged(item, attention);
}

void FrontEnds::MenuChanged(const TrayItem& item, const InterfaceHost::MenuDescription& menu, uint32 revision)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->MenuChanged(item, menu, revision);
}

// Tells all the started ones; the one that answers the menu is found separately through ByOrigin.
void FrontEnds::MenuOpened(const InterfaceHost::MenuDescription& menu)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->MenuOpened(menu);
}

void FrontEnds::WindowShown(const WindowReport& window)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->WindowShown(window);
}

void FrontEnds::WindowChanged(const WindowReport& window)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->WindowChanged(window);
}

void FrontEnds::WindowHidden(const WindowReport& window)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->WindowHidden(window);
}

void FrontEnds::WindowClosed(const WindowReport& window)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->WindowClosed(window);
}

void FrontEnds::SoundPlayed(const std::string& event, int32 item)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->SoundPlayed(event, item);
}

void FrontEnds::SoundsPreferencesOpened()
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->SoundsPreferencesOpened();
}

void FrontEnds::LaunchRecorded(const std::string& signature, const BMessage* message)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->LaunchRecorded(signature, message);
}

void FrontEnds::PageNotOpened(const std::optional<std::string>& url, const std::string& reason)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->PageNotOpened(url, reason);
}

void FrontEnds::Trouble(const std::string& text)
{
	for (FrontEnd* frontEnd : Started())
		frontEnd->Trouble(text);
}

} // namespace DeskbarHost
