#include "FrontEnds.h"

namespace DeskbarHost {

FrontEnd* FrontEnds::ByOrigin(int32 origin) const
{
	for (const auto& frontEnd : fFrontEnds) {
		if (origin == kNoOrigin ? frontEnd->AnswersUnclaimedMenus() : frontEnd->Origin() == origin)
			return frontEnd.get();
	}
	return nullptr;
}

void FrontEnds::Ready(const std::string& socketPath)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->Ready(socketPath);
}

void FrontEnds::Stopped()
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->Stopped();
}

void FrontEnds::ItemAdded(const TrayItem& item)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->ItemAdded(item);
}

void FrontEnds::ItemRemoved(const TrayItem& item)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->ItemRemoved(item);
}

void FrontEnds::ItemRefused(const std::string& path, status_t status, const std::string& reason)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->ItemRefused(path, status, reason);
}

void FrontEnds::PictureChanged(const TrayItem& item, const InterfaceHost::Pixels& picture)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->PictureChanged(item, picture);
}

void FrontEnds::IconStateChanged(const TrayItem& item, IconState state)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->IconStateChanged(item, state);
}

void FrontEnds::AttentionChanged(const TrayItem& item, bool attention)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->AttentionChanged(item, attention);
}

void FrontEnds::MenuChanged(const TrayItem& item, const InterfaceHost::MenuDescription& menu, uint32 revision)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->MenuChanged(item, menu, revision);
}

void FrontEnds::MenuOpened(const InterfaceHost::MenuDescription& menu)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->MenuOpened(menu);
}

void FrontEnds::WindowShown(const WindowReport& window)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->WindowShown(window);
}

void FrontEnds::WindowChanged(const WindowReport& window)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->WindowChanged(window);
}

void FrontEnds::WindowHidden(const WindowReport& window)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->WindowHidden(window);
}

void FrontEnds::WindowClosed(const WindowReport& window)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->WindowClosed(window);
}

void FrontEnds::SoundPlayed(const std::string& event, int32 item)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->SoundPlayed(event, item);
}

void FrontEnds::SoundsPreferencesOpened()
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->SoundsPreferencesOpened();
}

void FrontEnds::LaunchRecorded(const std::string& signature, const BMessage* message)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->LaunchRecorded(signature, message);
}

void FrontEnds::PageNotOpened(const std::optional<std::string>& url, const std::string& reason)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->PageNotOpened(url, reason);
}

void FrontEnds::Trouble(const std::string& text)
{
	for (const auto& frontEnd : fFrontEnds)
		frontEnd->Trouble(text);
}

} // namespace DeskbarHost
