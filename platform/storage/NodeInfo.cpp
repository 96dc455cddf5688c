/*
 * Copies an icon out of a file's resources into a caller's bitmap. SetTo only borrows the node.
 * GetIcon loads the resources afresh from the node's path on each call and touches the bitmap only
 * once its checks have passed.
 */
#include <NodeInfo.h>

#include <AppResources.h>
#include <Bitmap.h>
#include <Node.h>
#include <Resources.h>

#include <cstring>

status_t BNodeInfo::SetTo(BNode* node)
{
	fNode = nullptr;
	if (node == nullptr || node->InitCheck() != B_OK)
		return fStatus = B_BAD_VALUE;
	fNode = node;
	return fStatus = B_OK;
}

status_t BNodeInfo::GetIcon(BBitmap* icon, icon_size which) const
{
	// The node is asked again, since its owner may have reset it after SetTo.
	if (fStatus != B_OK || fNode == nullptr || fNode->InitCheck() != B_OK)
		return B_NO_INIT;
	if (icon == nullptr || (which != B_MINI_ICON && which != B_LARGE_ICON))
		return B_BAD_VALUE;
	const int32 edge = int32(which);
	const BRect bounds = icon->Bounds();
	if (icon->InitCheck() != B_OK || icon->ColorSpace() != B_CMAP8 || bounds.IntegerWidth() != edge ||
	    bounds.IntegerHeight() != edge || icon->BytesPerRow() < edge ||
	    icon->BitsLength() < icon->BytesPerRow() * edge)
		return B_BAD_VALUE;

	BResources resources;
	if (resources.SetTo(fNode->Path()) != B_OK)
		return B_NAME_NOT_FOUND;
	const bool mini = which == B_MINI_ICON;
	size_t length = 0;
	const void* data = resources.LoadResource(mini ? B_MINI_ICON_TYPE : B_LARGE_ICON_TYPE,
	                                          mini ? B_MINI_ICON_RESOURCE : B_LARGE_ICON_RESOURCE, &length);
	if (data == nullptr)
		return B_NAME_NOT_FOUND;
	if (length != size_t(edge) * size_t(edge))
		return B_BAD_DATA;
	const uint8* source = static_cast<const uint8*>(data);
	uint8* bits = static_cast<uint8*>(icon->Bits());
	// Stored rows are packed, bitmap rows may be padded: with edge 16 and 20 bytes per row, row 2
	// moves from offset 32 to 40.
	for (int32 row = 0; row < edge; row++)
		std::memcpy(bits + row * icon->BytesPerRow(), source + row * edge, size_t(edge));
	return B_OK;
}
