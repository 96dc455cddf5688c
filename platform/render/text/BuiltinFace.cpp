// A build without FreeType: every text is drawn in the kit's built-in glyphs.
#include <TextFace.h>

#include <BuiltinGlyphs.h>

#include <cstdio>
#include <mutex>

namespace BPrivate {

namespace {

// The flag belongs to the process, so the notice appears at most once, even when several threads
// measure or draw their first text together.
void SayOnce()
{
	static std::once_flag said;
	std::call_once(said, [] {
		std::fprintf(stderr, "interface kit: built without FreeType; text is drawn in built-in glyphs\n");
	});
}

} // namespace

TextMetrics MetricsOf(float size)
{
	SayOnce();
	return BuiltinMetrics(size);
}

float TextWidth(const char* text, float size)
{
	SayOnce();
	return BuiltinTextWidth(text, size);
}

void DrawText(FrameBuffer& buffer, const char* text, BPoint baseline, float size, BRect clip, rgb_color color)
{
	SayOnce();
	DrawBuiltinText(buffer, text, baseline, size, clip, color);
}

float CenteredBaseline(float height, float size)
{
	TextMetrics metrics = MetricsOf(size);
	// The cast cuts toward zero to a whole pixel: height 21, ascent 9 and descent 3 give 4.5 + 9 =
	// 13.5, hence 13.
	return float(int32((height - metrics.ascent - metrics.descent) / 2 + metrics.ascent));
}

std::string FontFileInUse()
{
	return "";
}

bool UseFontFile(const std::string& path)
{
	if (!path.empty())
		std::fprintf(stderr, "interface kit: built without FreeType; cannot use %s\n", path.c_str());
	// Only an empty path, which names no file, succeeds; a named one is reported and refused.
	return path.empty();
}

void ChooseFaceAgain() {}

GlyphCacheLevel GlyphCacheInUse()
{
	return GlyphCacheLevel{};
}

} // namespace BPrivate
