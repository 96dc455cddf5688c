#include <GlyphCache.h>

#include <utility>

namespace BPrivate {

namespace {

uint64 KeyOf(int32 sizeKey, uint32 codePoint)
{
	return uint64(uint32(sizeKey)) << 32 | codePoint;
}

// Beside the entry itself, per glyph: the list's two links, the map's node (its link, key,
// iterator and cached hash) and bucket, and the allocator's header on each of the entry's three
// blocks (list node, map node, coverage). Measured on the heap, glyphs cost within a tenth of it.
constexpr size_t kBookkeeping = 2 * sizeof(void*) +
                                (sizeof(void*) + sizeof(uint64) + sizeof(void*) + sizeof(size_t)) +
                                sizeof(void*) + 3 * sizeof(size_t);

} // namespace

GlyphCache::GlyphCache(size_t boundBytes) : fBound(boundBytes) {}

size_t GlyphCache::BytesOf(const Glyph& glyph)
{
	return sizeof(Entry) + kBookkeeping + glyph.coverage.capacity();
}

const Glyph* GlyphCache::Find(int32 sizeKey, uint32 codePoint)
{
	auto found = fIndex.find(KeyOf(sizeKey, codePoint));
	if (found == fIndex.end())
		return nullptr;
	fEntries.splice(fEntries.begin(), fEntries, found->second);
	return &found->second->glyph;
}

const Glyph& GlyphCache::Keep(int32 sizeKey, uint32 codePoint, Glyph glyph)
{
	uint64 key = KeyOf(sizeKey, codePoint);
	if (auto held = fIndex.find(key); held != fIndex.end()) {
		fBytes -= BytesOf(held->second->glyph);
		fEntries.erase(held->second);
		fIndex.erase(held);
	}
	glyph.coverage.shrink_to_fit();
	fBytes += BytesOf(glyph);
	fEntries.push_front(Entry{key, std::move(glyph)});
	fIndex[key] = fEntries.begin();
	while (fBytes > fBound && fEntries.size() > 1) {
		const Entry& oldest = fEntries.back();
		fBytes -= BytesOf(oldest.glyph);
		fIndex.erase(oldest.key);
		fEntries.pop_back();
	}
	return fEntries.front().glyph;
}

void GlyphCache::Clear()
{
	fIndex.clear();
	fEntries.clear();
	fBytes = 0;
}

} // namespace BPrivate
