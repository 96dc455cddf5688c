// Icon sizes and type texts shared by the storage kit's readers.
#pragma once

#include <SupportDefs.h>

// An icon's size is its edge in pixels: icons are square, one byte per pixel in B_CMAP8.
enum icon_size : int32 {
	B_MINI_ICON = 16,
	B_LARGE_ICON = 32,
};

// Longest MIME type text, without its terminating NUL.
inline constexpr size_t B_MIME_TYPE_LENGTH = 255;
