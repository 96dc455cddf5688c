/*
 * Turns the tray window's events into news about single items. A redraw leads to one copy of the
 * tray's pixels, from which each view's square is cut and compared with the icon of the item's
 * file; a menu event leads to a similar comparison of the menus. Changes are gathered under fLock
 * and raised after it is released, so a handler may call back into the watcher. Attention starts
 * at an inversion and ends at the first rest after a click, or in Settled when the blink has
 * stayed quiet.
 */
#include "ViewWatcher.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Node.h>
#include <NodeInfo.h>

#include <utility>

#include "HostText.h"
#include "Tray.h"
#include "Troubles.h"

namespace DeskbarHost {

namespace {

constexpr int32 kIconSize = 16;
constexpr char kTrayBusy[] = "tray busy";

// Pairs each opaque pixel's place, y * 16 + x, with its colour, so (3, 2) is kept as 35. A file
// whose mini icon can't be read gives an empty list; StateOf then answers Unknown every time, and
// the item never asks for attention.
std::vector<std::pair<int32, rgb_color>> OpaquePixels(const std::string& path)
{
	std::vector<std::pair<int32, rgb_color>> opaque;
	BBitmap icon(BRect(0, 0, kIconSize - 1, kIconSize - 1), B_CMAP8);
	BNode node(path.c_str());
	BNodeInfo info(&node);
	if (info.GetIcon(&icon, B_MINI_ICON) != B_OK)
		return opaque;
	const uint8* bits = static_cast<const uint8*>(icon.Bits());
	const color_map* colours = system_colors();
	for (int32 y = 0; y < kIconSize; y++) {
		for (int32 x = 0; x < kIconSize; x++) {
			// Rows are stepped by BytesPerRow, since a bitmap's rows may be padded beyond its
			// width.
			uint8 index = bits[y * icon.BytesPerRow() + x];
			if (index != B_TRANSPARENT_MAGIC_CMAP8)
				opaque.emplace_back(y * kIconSize + x, colours->color_list[index]);
		}
	}
	return opaque;
}

// Takes 16 by 16 pixels from the frame's left top corner, whatever the frame's own size, as blue,
// green, red, alpha: pixel (3, 2) starts at byte 140.
InterfaceHost::Pixels Crop(const InterfaceHost::Pixels& pixels, BRect frame)
{
	InterfaceHost::Pixels picture;
	picture.width = kIconSize;
	picture.height = kIconSize;
	picture.bits.resize(size_t(kIconSize * kIconSize * 4));
	for (int32 y = 0; y < kIconSize; y++) {
		for (int32 x = 0; x < kIconSize; x++) {
			rgb_color c = pixels.At(int32(frame.left) + x, int32(frame.top) + y);
			uint8* p = picture.bits.data() + size_t((y * kIconSize + x) * 4);
			p[0] = c.blue;
			p[1] = c.green;
			p[2] = c.red;
			p[3] = c.alpha;
		}
	}
	return picture;
}

// Normal or Inverted when every opaque pixel of the icon shows as drawn or as inverted;
// Unknown when neither holds, or without an icon.
IconState StateOf(const std::vector<std::pair<int32, rgb_color>>& opaque,
                  const InterfaceHost::Pixels& picture)
{
	if (opaque.empty())
		return IconState::Unknown;
	bool normal = true;
	bool inverted = true;
	for (const auto& [at, want] : opaque) {
		rgb_color shown = picture.At(at % kIconSize, at / kIconSize);
		normal = normal && shown.red == want.red && shown.green == want.green && shown.blue == want.blue;
		inverted = inverted && shown.red == 255 - want.red && shown.green == 255 - want.green &&
		           shown.blue == 255 - want.blue;
	}
	// Both can't hold at once, as no channel value equals 255 minus itself; equal flags therefore
	// mean that both failed.
	if (normal == inverted)
		return IconState::Unknown;
	return normal ? IconState::Normal : IconState::Inverted;
}

// Cut to whole pixels: a frame from 16 to 31 has its middle at 23.5 and gives 23.
BPoint Center(BRect frame)
{
	return BPoint(float(int32((frame.left + frame.right) / 2)), float(int32((frame.top + frame.bottom) / 2)));
}

bool SameMenu(const InterfaceHost::MenuDescription& a, const InterfaceHost::MenuDescription& b)
{
	return a.title == b.title && a.items == b.items && a.fontSize == b.fontSize;
}

} // namespace

ViewWatcher::ViewWatcher(Tray& tray, HostEvents& events, EventLoop& timers)
    : fTrayItems(tray), fTray(tray.WindowId()), fEvents(events), fTimers(timers)
{
	// Installed last, when every member is ready, as an event may come in on the tray window's
	// thread at once.
	fListener = InterfaceHost::WindowListeners().Install(
	        [this](InterfaceHost::window_id id, InterfaceHost::WindowEvent event) { Watch(id, event); });
}

ViewWatcher::~ViewWatcher()
{
	Stop();
}

void ViewWatcher::Stop()
{
	// The exchange leaves 0 behind, so that the destructor's call after an explicit Stop doesn't
	// remove the same listener twice.
	InterfaceHost::WindowListeners().Remove(std::exchange(fListener, 0));
	std::lock_guard<std::mutex> guard(fLock);
	fStopped = true;
}

void ViewWatcher::ItemAdded(const TrayItem& item)
{
	Watched watched;
	watched.view.item = item;
	watched.opaque = OpaquePixels(item.path);
	{
		std::lock_guard<std::mutex> guard(fLock);
		fViews[item.id] = std::move(watched);
	}
	// The view has drawn and made its menu when it was attached.
	WatchPictures();
	WatchMenus();
}

void ViewWatcher::ItemRemoved(int32 id)
{
	std::lock_guard<std::mutex> guard(fLock);
	fViews.erase(id);
}

status_t ViewWatcher::Click(int32 id, uint32 buttons, int32 origin)
{
	BPoint where;
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto found = fViews.find(id);
		TrayItem item;
		if (found != fViews.end()) {
			where = Center(found->second.view.item.frame);
			// Until the view shows its icon at rest, a pulse may still invert it once more, so
			// the attention ends only with what the view draws next.
			found->second.acknowledged = true;
		} else if (fTrayItems.FindItem(Target{true, id, ""}, &item)) {
			// Posted behind the view's attachment, the click reaches the view all the same.
			where = Center(item.frame);
		} else {
			return B_NAME_NOT_FOUND;
		}
	}
	// Posted without fLock held. The release follows only a press that was taken, and a failure of
	// either counts as a lost click, except B_BAD_VALUE, which leaves the trouble as it stands.
	status_t status = InterfaceHost::PostMouseDown(fTray, where, buttons, false, origin);
	if (status == B_OK)
		status = InterfaceHost::PostMouseUp(fTray, where);
	// A click that the tray cannot take (its queue is full while a view works) is lost: the
	// person learns it, once for the whole stretch.
	if (status == B_OK)
		EndTrouble(kTrayBusy, "the tray takes clicks again");
	else if (status != B_BAD_VALUE)
		StartTrouble(kTrayBusy, "the tray takes no clicks now (" + StatusName(status) + "); clicks are lost");
	return status;
}

// Acknowledged while inverted, the view loses its attention at the next rest. Acknowledged at
// rest, it waits for the settle timer set at that rest, and an inversion before then clears the
// flag again.
void ViewWatcher::Acknowledge(int32 id)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fViews.find(id);
	if (found != fViews.end())
		found->second.acknowledged = true;
}

int32 ViewWatcher::ItemAt(BPoint where) const
{
	std::lock_guard<std::mutex> guard(fLock);
	for (const auto& [id, watched] : fViews) {
		if (watched.view.item.frame.Contains(where))
			return id;
	}
	return -1;
}

bool ViewWatcher::Find(int32 id, View* view) const
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fViews.find(id);
	if (found == fViews.end())
		return false;
	*view = found->second.view;
	return true;
}

std::vector<ViewWatcher::View> ViewWatcher::Views() const
{
	std::lock_guard<std::mutex> guard(fLock);
	std::vector<View> views;
	for (const auto& [id, watched] : fViews)
		views.push_back(watched.view);
	return views;
}

void ViewWatcher::Watch(InterfaceHost::window_id id, InterfaceHost::WindowEvent event)
{
	if (id != fTray)
		return;
	if (event == InterfaceHost::WindowEvent::PixelsChanged)
		WatchPictures();
	else if (event == InterfaceHost::WindowEvent::MenusChanged)
		WatchMenus();
}

void ViewWatcher::WatchPictures()
{
	InterfaceHost::Pixels pixels;
	if (InterfaceHost::GetPixels(fTray, &pixels) != B_OK)
		return;
	struct Change {
		TrayItem item;
		InterfaceHost::Pixels picture;
		std::optional<IconState> state;
		std::optional<bool> attention;
		std::optional<uint64> settle;
	};
	std::vector<Change> changes;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fStopped)
			return;
		for (auto& [id, watched] : fViews) {
			InterfaceHost::Pixels picture = Crop(pixels, watched.view.item.frame);
			View& view = watched.view;
			// A redraw elsewhere in the tray leaves this square's bytes equal and raises nothing;
			// the first picture differs from the empty one and so passes.
			if (picture.bits == view.picture.bits)
				continue;
			Change change{view.item, picture, {}, {}, {}};
			view.picture = std::move(picture);
			IconState state = StateOf(watched.opaque, view.picture);
			// Anything but the icon as drawn or inverted (the tray before the view first drew)
			// says nothing about the news.
			if (state != IconState::Unknown && state != view.state) {
				view.state = state;
				change.state = state;
				if (state == IconState::Inverted) {
					// Inverted by a pulse: the view has news.
					watched.acknowledged = false;
					// Makes a timer set at an earlier rest lapse. Traced from 0: inverted gives 1,
					// rest gives 2 and a timer holding 2; an inversion one second later gives 3,
					// so after 2.5 seconds the timer no longer finds 2 and does nothing. Without
					// that inversion it still finds 2 and ends the attention.
					watched.settle++;
					if (!view.attention)
						change.attention = view.attention = true;
				} else if (view.attention && watched.acknowledged) {
					watched.settle++;
					change.attention = view.attention = false;
				} else if (view.attention) {
					// At rest between two inversions, or for good: only the next pulse tells.
					change.settle = ++watched.settle;
				}
			}
			changes.push_back(std::move(change));
		}
	}
	for (const Change& change : changes) {
		fEvents.PictureChanged(change.item, change.picture);
		if (change.state)
			fEvents.IconStateChanged(change.item, *change.state);
		if (change.attention)
			fEvents.AttentionChanged(change.item, *change.attention);
		if (change.settle) {
			int32 id = change.item.id;
			uint64 settle = *change.settle;
			// Posted first, so that the timer is set from the loop and not from the window's
			// thread. The id and the number are copied, as the change is gone when the timer runs.
			fTimers.Post([this, id, settle] {
				fTimers.After(kBlinkSettle, [this, id, settle] { Settled(id, settle); });
			});
		}
	}
}

void ViewWatcher::Settled(int32 id, uint64 settle)
{
	TrayItem item;
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto found = fViews.find(id);
		if (fStopped || found == fViews.end() || found->second.settle != settle ||
		    !found->second.view.attention)
			return;
		found->second.view.attention = false;
		item = found->second.view.item;
	}
	fEvents.AttentionChanged(item, false);
}

void ViewWatcher::WatchMenus()
{
	std::vector<InterfaceHost::ViewMenu> menus;
	if (InterfaceHost::GetViewMenus(fTray, &menus) != B_OK)
		return;
	std::vector<std::pair<TrayItem, View>> changed;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fStopped)
			return;
		for (auto& [id, watched] : fViews) {
			View& view = watched.view;
			InterfaceHost::MenuDescription now;
			// A menu belongs to the view with an equal frame. Without a match `now` stays empty,
			// so a menu that has gone is raised as a change too.
			for (const InterfaceHost::ViewMenu& menu : menus) {
				if (menu.frame == view.item.frame)
					now = menu.menu;
			}
			if (SameMenu(now, view.menu))
				continue;
			view.menu = now;
			view.menuRevision++;
			// A copy, so that the menu and revision raised below belong together even if another
			// change comes in meanwhile.
			changed.emplace_back(view.item, view);
		}
	}
	for (const auto& [item, view] : changed)
		fEvents.MenuChanged(item, view.menu, view.menuRevision);
}

} // namespace DeskbarHost
