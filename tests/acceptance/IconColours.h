// Whether a panel shows the tray's icon crisp: the colours of the icon's place on the screen
// against those of the picture the item serves and of the panel around it.
#pragma once

#include <cstdint>
#include <set>

#include "BusClient.h"
#include "Picture.h"

namespace acceptance {

// The colours of a pixmap's opaque pixels (0xRRGGBB).
std::set<uint32_t> OpaqueColours(const BusClient::Pixmap& pixmap);

// The colours of `shown` that are neither the picture's nor, where the picture is transparent,
// the panel's as `before` showed the same place; each colour compared by `mask` (GNOME Shell draws
// with four bits a channel).
std::set<uint32_t> ForeignColours(const Picture& shown, const Picture& before,
                                  const BusClient::Pixmap& picture, uint32_t mask = 0xffffff);

} // namespace acceptance
