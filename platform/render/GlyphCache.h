// Internal to the renderer: the glyphs that a face has rendered, kept for reuse within a bound
// of bytes. Text from outside (a feed, a proxy) chooses the code points, so the cache cannot keep
// every one: past the bound it drops the glyphs used least recently. Not locked: its face's lock
// guards it.
#pragma once

#include <SupportDefs.h>

#include <cstddef>
#include <list>
#include <unordered_map>
#include <vector>

namespace BPrivate {

struct Glyph {
	// The coverage's left-top relative to the pen on the baseline (up is positive `top`).
	int32 left = 0;
	int32 top = 0;
	int32 width = 0;
	int32 height = 0;
	// One byte per pixel, rows from the top, `width` bytes per row.
	std::vector<uint8> coverage;
	float advance = 0;
};

class GlyphCache {
public:
	explicit GlyphCache(size_t boundBytes);
	GlyphCache(const GlyphCache&) = delete;
	GlyphCache& operator=(const GlyphCache&) = delete;

	// The glyph of `codePoint` at `sizeKey`, now the most recently used; nullptr when it is not
	// held. Valid until the next Keep or Clear.
	const Glyph* Find(int32 sizeKey, uint32 codePoint);
	// Holds `glyph` as the most recently used (in place of one held for the same key) and drops the least
	// recently used others until the bound holds again; a glyph larger than the bound is held alone. The
	// reference is valid until the next Keep or Clear.
	const Glyph& Keep(int32 sizeKey, uint32 codePoint, Glyph glyph);
	void Clear();

	// What the held glyphs cost: their pixels and the cache's bookkeeping for each.
	size_t Bytes() const { return fBytes; }
	size_t Count() const { return fEntries.size(); }
	static size_t BytesOf(const Glyph& glyph);

private:
	struct Entry {
		uint64 key;
		Glyph glyph;
	};

	const size_t fBound;
	size_t fBytes = 0;
	// Most recently used first.
	std::list<Entry> fEntries;
	std::unordered_map<uint64, std::list<Entry>::iterator> fIndex;
};

} // namespace BPrivate
