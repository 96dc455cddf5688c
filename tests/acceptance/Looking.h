// Bounded waits on what a screen shows, whichever way its pictures are taken (from the X server,
// from a compositor's screenshot): `look` takes a fresh picture of an area.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "Picture.h"

namespace acceptance {

using Look = std::function<Picture(const Rect&)>;

// Looks at `area` until a picture satisfies `condition`; that picture, or nullopt at the deadline.
std::optional<Picture> AwaitPicture(const Look& look, const Rect& area,
                                    const std::function<bool(const Picture&)>& condition,
                                    std::chrono::milliseconds timeout);
// Looks until `area` has stayed the same for `quiet`; the last picture.
std::optional<Picture> AwaitStill(const Look& look, const Rect& area, std::chrono::milliseconds quiet,
                                  std::chrono::milliseconds timeout);
// Where `area` first changes from `before` and settles again (still for a second and a half):
// the rectangle that differs.
std::optional<Rect> AwaitChange(const Look& look, const Picture& before, std::chrono::milliseconds timeout);
// Where `area` first changes from `before`, once the rectangle that differs has kept its place and
// size for `quiet`: what shows there may go on moving (a bubble's countdown).
std::optional<Rect> AwaitShown(const Look& look, const Picture& before, std::chrono::milliseconds quiet,
                               std::chrono::milliseconds timeout);
// Looks until `area` has shown `count` different pictures; those seen.
std::vector<Picture> AwaitPictures(const Look& look, const Rect& area, size_t count,
                                   std::chrono::milliseconds timeout);

} // namespace acceptance
