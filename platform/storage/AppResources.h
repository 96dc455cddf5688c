// The resources that describe a program: their names, type codes and layouts. The storage kit
// reads them by name; the resource compiler writes them.
#pragma once

#include <SupportDefs.h>
#include <TypeConstants.h>

// B_MIME_STRING_TYPE, NUL-terminated: the program's signature and its file type.
inline constexpr char B_APP_SIGNATURE_RESOURCE[] = "BEOS:APP_SIG";
inline constexpr char B_FILE_TYPE_RESOURCE[] = "BEOS:TYPE";
// B_APP_FLAGS_TYPE: one uint32 of launch flags (Roster.h).
inline constexpr char B_APP_FLAGS_RESOURCE[] = "BEOS:APP_FLAGS";
// B_VERSION_INFO_TYPE: one version_info.
inline constexpr char B_APP_VERSION_RESOURCE[] = "BEOS:APP_VERSION";
// B_MIME_LIST_TYPE: the file types the program opens, each NUL-terminated, one after another;
// no bytes at all for none.
inline constexpr char B_SUPPORTED_TYPES_RESOURCE[] = "BEOS:FILE_TYPES";
// B_MINI_ICON_TYPE (16 by 16) and B_LARGE_ICON_TYPE (32 by 32): one byte per pixel, rows from
// the top, each pixel an index into the system colour map.
inline constexpr char B_MINI_ICON_RESOURCE[] = "BEOS:M:STD_ICON";
inline constexpr char B_LARGE_ICON_RESOURCE[] = "BEOS:L:STD_ICON";

enum : type_code {
	B_APP_FLAGS_TYPE = 'APPF',
	B_VERSION_INFO_TYPE = 'APPV',
	B_MIME_LIST_TYPE = 'MIML',
	B_MINI_ICON_TYPE = 'MICN',
	B_LARGE_ICON_TYPE = 'ICON',
};

enum version_variety : uint32 {
	B_APPV_DEVELOPMENT = 0,
	B_APPV_ALPHA = 1,
	B_APPV_BETA = 2,
	B_APPV_GAMMA = 3,
	B_APPV_GOLDEN_MASTER = 4,
	B_APPV_FINAL = 5,
};

// Stored as it stands in memory here: five little-endian uint32s, then the two NUL-terminated
// texts in their fixed fields (340 bytes in all).
struct version_info {
	uint32 major;
	uint32 middle;
	uint32 minor;
	uint32 variety;
	uint32 internal;
	char short_info[64];
	char long_info[256];
};
static_assert(sizeof(version_info) == 340);
