// What a node says about itself: its icons, read from the resources that its file carries.
#pragma once

#include <Mime.h>
#include <SupportDefs.h>

class BBitmap;
class BNode;

class BNodeInfo {
public:
	BNodeInfo() = default;
	// Keeps a plain pointer to `node`, which the caller owns and must keep alive and unchanged
	// while this object uses it.
	explicit BNodeInfo(BNode* node) { SetTo(node); }
	virtual ~BNodeInfo() = default;
	BNodeInfo(const BNodeInfo&) = delete;
	BNodeInfo& operator=(const BNodeInfo&) = delete;

	// B_BAD_VALUE for a null node or one whose own InitCheck failed.
	status_t SetTo(BNode* node);
	status_t InitCheck() const { return fStatus; }

	// Copies the file's mini (16 by 16) or large (32 by 32) icon into `icon`, which must be a
	// B_CMAP8 bitmap of exactly that size. B_OK; B_NO_INIT when not initialised; B_BAD_VALUE for a
	// null bitmap, another size or colour space; B_NAME_NOT_FOUND when the file has no such icon
	// (also when it carries no resources at all, or resources that cannot be read); B_BAD_DATA
	// when the stored icon has the wrong size. On every failure the bitmap is left as it was.
	status_t GetIcon(BBitmap* icon, icon_size which = B_LARGE_ICON) const;

private:
	BNode* fNode = nullptr;
	status_t fStatus = B_NO_INIT;
};
