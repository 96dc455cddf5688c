// The glyph cache's bound: what goes first when it is full, and what it counts.
#include <GlyphCache.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using BPrivate::Glyph;
using BPrivate::GlyphCache;

// A glyph of `pixels` bytes of coverage that tells which code point it was made for.
Glyph GlyphOf(uint32 codePoint, size_t pixels = 100)
{
	Glyph glyph;
	// One row as wide as `pixels` keeps width times height equal to the size of the coverage.
	glyph.width = int32(pixels);
	glyph.height = 1;
	// The cast keeps the low eight bits, so coverage tells apart code points up to 255; the
	// advance carries the whole number.
	glyph.coverage.assign(pixels, uint8(codePoint));
	glyph.advance = float(codePoint);
	return glyph;
}

TEST(GlyphCacheTest, TheLeastRecentlyUsedGoFirstWhenTheBoundIsPassed)
{
	// Steps: "k1" keeps code point 1, "f1" finds it. The bound holds three glyphs.
	struct Case {
		// In "k1 k2 k3 f1 k4" the find makes 1 the most recent, so 2 is the oldest and k4 drops
		// it, leaving 1 3 4. A find that misses, such as f9, changes no order. Keeping 1 a second
		// time also renews it, so k4 again drops 2.
		const char* steps;
		const char* held;
	} cases[] = {
	        {"k1 k2 k3", "1 2 3"},          {"k1 k2 k3 k4", "2 3 4"},    {"k1 k2 k3 f1 k4", "1 3 4"},
	        {"k1 k2 k3 f1 f2 k4", "1 2 4"}, {"k1 k2 k3 f9 k4", "2 3 4"}, {"k1 k2 k1 k3 k4", "1 3 4"},
	};
	// Each glyph has 100 bytes of coverage, so one measurement serves for all of them and the
	// bound is an exact multiple.
	const size_t each = GlyphCache::BytesOf(GlyphOf(0));
	for (const Case& c : cases) {
		SCOPED_TRACE(c.steps);
		GlyphCache cache(3 * each);
		std::istringstream steps(c.steps);
		std::string step;
		while (steps >> step) {
			uint32 codePoint = uint32(std::stoul(step.substr(1)));
			if (step[0] == 'k') {
				EXPECT_EQ(cache.Keep(10, codePoint, GlyphOf(codePoint)).advance, float(codePoint));
			} else {
				const Glyph* found = cache.Find(10, codePoint);
				if (found != nullptr) {
					EXPECT_EQ(found->coverage, GlyphOf(codePoint).coverage);
				}
			}
			// Checked after each step, so a passing excess would show as well.
			EXPECT_LE(cache.Bytes(), 3 * each);
		}
		std::string held;
		// These finds renew what they hit, so they must wait until the steps are over; nothing is
		// kept afterwards, so the new order drops nothing.
		for (uint32 codePoint = 1; codePoint <= 9; codePoint++) {
			if (cache.Find(10, codePoint) != nullptr)
				held += (held.empty() ? "" : " ") + std::to_string(codePoint);
		}
		EXPECT_EQ(held, c.held);
		EXPECT_EQ(cache.Bytes(), cache.Count() * each);
	}
}

TEST(GlyphCacheTest, SizesAreApartAndOneGlyphOverTheBoundIsHeldAlone)
{
	const size_t small = GlyphCache::BytesOf(GlyphOf(0));
	GlyphCache cache(4 * small);
	cache.Keep(10, 'a', GlyphOf('a'));
	// The same code point at another size gets the glyph of 'b', so a mix-up of the two entries
	// shows in the advance.
	cache.Keep(20, 'a', GlyphOf('b'));
	ASSERT_NE(cache.Find(10, 'a'), nullptr);
	EXPECT_EQ(cache.Find(10, 'a')->advance, float('a'));
	EXPECT_EQ(cache.Find(20, 'a')->advance, float('b'));
	EXPECT_EQ(cache.Find(30, 'a'), nullptr);

	const Glyph& large = cache.Keep(10, 'z', GlyphOf('z', 10 * 100));
	EXPECT_EQ(large.coverage.size(), 1000u);
	EXPECT_EQ(cache.Count(), 1u);
	// `large` refers to the glyph inside the cache, so it is read before the next Keep, which
	// drops that glyph.
	EXPECT_EQ(cache.Bytes(), GlyphCache::BytesOf(large));
	cache.Keep(10, 'b', GlyphOf('b'));
	EXPECT_EQ(cache.Count(), 1u);
	EXPECT_EQ(cache.Bytes(), small);

	cache.Clear();
	EXPECT_EQ(cache.Count(), 0u);
	EXPECT_EQ(cache.Bytes(), 0u);
	EXPECT_EQ(cache.Find(10, 'b'), nullptr);
}

} // namespace
