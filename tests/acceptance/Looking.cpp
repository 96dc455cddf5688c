/*
 * Polls the screen every 50 ms through the caller's `look` and keeps the latest picture or
 * difference outside the polling lambda, so that it can be returned after the wait. AwaitChange is
 * built from AwaitPicture and AwaitStill; AwaitShown instead times the differing rectangle, not
 * the pixels.
 */
#include "Looking.h"

#include <algorithm>

#include "Eventually.h"

namespace acceptance {

using namespace std::chrono_literals;

std::optional<Picture> AwaitPicture(const Look& look, const Rect& area,
                                    const std::function<bool(const Picture&)>& condition,
                                    std::chrono::milliseconds timeout)
{
	Picture last;
	bool met = Eventually(
	        [&] {
		        last = look(area);
		        return condition(last);
	        },
	        timeout, 50ms);
	if (!met)
		return std::nullopt;
	return last;
}

std::optional<Picture> AwaitStill(const Look& look, const Rect& area, std::chrono::milliseconds quiet,
                                  std::chrono::milliseconds timeout)
{
	Picture last = look(area);
	// The quiet time counts from the first look, so even an area that never moves takes the whole
	// of `quiet`, and `timeout` has to be longer than that.
	auto since = std::chrono::steady_clock::now();
	bool still = Eventually(
	        [&] {
		        Picture now = look(area);
		        auto at = std::chrono::steady_clock::now();
		        // Any change restarts the clock: with a quiet of 1 s, a change at 0.8 s puts the
		        // earliest success at about 1.8 s.
		        if (now != last) {
			        last = std::move(now);
			        since = at;
		        }
		        return at - since >= quiet;
	        },
	        timeout, 50ms);
	if (!still)
		return std::nullopt;
	return last;
}

std::optional<Rect> AwaitChange(const Look& look, const Picture& before, std::chrono::milliseconds timeout)
{
	auto differs = [&](const Picture& now) { return Difference(before, now).has_value(); };
	// Both waits get the full `timeout`, so the call can last up to about twice as long.
	if (!AwaitPicture(look, before.area, differs, timeout))
		return std::nullopt;
	// A panel may show a state between (lxqt-panel lays its tray out anew, on a grey field, as
	// the first item comes), which on a loaded machine lasts a good part of a second.
	std::optional<Picture> settled = AwaitStill(look, before.area, 1500ms, timeout);
	if (!settled)
		return std::nullopt;
	// Measured on the settled picture, so this is nullopt as well when the area has gone back to
	// what it was before.
	return Difference(before, *settled);
}

std::optional<Rect> AwaitShown(const Look& look, const Picture& before, std::chrono::milliseconds quiet,
                               std::chrono::milliseconds timeout)
{
	std::optional<Rect> last;
	auto since = std::chrono::steady_clock::now();
	bool shown = Eventually(
	        [&] {
		        std::optional<Rect> now = Difference(before, look(before.area));
		        auto at = std::chrono::steady_clock::now();
		        if (now != last) {
			        last = now;
			        since = at;
		        }
		        // Without a difference `last` is empty, and an unchanged area never counts as
		        // shown, however long it stays so.
		        return last && at - since >= quiet;
	        },
	        timeout, 50ms);
	if (!shown)
		return std::nullopt;
	return last;
}

std::vector<Picture> AwaitPictures(const Look& look, const Rect& area, size_t count,
                                   std::chrono::milliseconds timeout)
{
	std::vector<Picture> seen;
	Eventually(
	        [&] {
		        Picture now = look(area);
		        if (std::find(seen.begin(), seen.end(), now) == seen.end())
			        seen.push_back(std::move(now));
		        return seen.size() >= count;
	        },
	        timeout, 50ms);
	// May hold fewer than `count` pictures after a timeout, so the caller checks the size. A state
	// shorter than the polling interval can be missed.
	return seen;
}

} // namespace acceptance
