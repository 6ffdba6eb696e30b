#include "editor/EmbeddedTypeface.h"

#include <cstring>

namespace
{
/** Big-endian reads from an OpenType file's table directory; anything past the end reads 0. */
class FontTables
{
public:
    FontTables (const void* fontData, size_t fontDataSize)
        : bytes (static_cast<const juce::uint8*> (fontData)), size (fontDataSize)
    {
    }

    /** Where a table starts, or 0 when the font has none at least minimumLength long. */
    size_t find (const char* tag, size_t minimumLength) const
    {
        const auto count = (size_t) u16 (4);

        for (size_t i = 0; i < count; ++i)
        {
            const auto record = 12 + 16 * i;

            if (record + 16 > size)
                return 0;

            if (std::memcmp (bytes + record, tag, 4) == 0)
            {
                const auto offset = (size_t) u32 (record + 8);
                const auto length = (size_t) u32 (record + 12);
                return length >= minimumLength && offset > 0 && offset <= size && minimumLength <= size - offset
                           ? offset : 0;
            }
        }

        return 0;
    }

    unsigned u16 (size_t at) const
    {
        return at < size && size - at >= 2 ? (unsigned) ((bytes[at] << 8) | bytes[at + 1]) : 0u;
    }

    int s16 (size_t at) const { return (int) (juce::int16) u16 (at); }

    juce::uint32 u32 (size_t at) const { return ((juce::uint32) u16 (at) << 16) | (juce::uint32) u16 (at + 2); }

private:
    const juce::uint8* bytes;
    size_t size;
};

/** The platform typeface at the size and line that FreeType gives the same font.

    JUCE's GDI typeface scales outlines, advances and its ascent by tmHeight, which GDI takes
    from the OS/2 winAscent plus winDescent; FreeType takes the hhea ascender plus descender.
    Fonts whose two pairs differ (League Spartan Bold: 2980 against 1840 units) would draw
    their glyphs smaller on Windows, and sit lower in their line. */
class RescaledTypeface final : public juce::Typeface
{
public:
    RescaledTypeface (juce::Typeface::Ptr platformTypeface, const juce::String& styleName, float glyphScale,
                      float ascentProportion)
        : juce::Typeface (platformTypeface->getName(), styleName),
          source (std::move (platformTypeface)),
          scale (glyphScale),
          ascent (ascentProportion)
    {
    }

    float getAscent() const override { return ascent; }
    float getDescent() const override { return 1.0f - ascent; }
    float getHeightToPointsFactor() const override { return source->getHeightToPointsFactor() * scale; }

    float getStringWidth (const juce::String& text) override { return source->getStringWidth (text) * scale; }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        const auto first = xOffsets.size();
        source->getGlyphPositions (text, glyphs, xOffsets);

        for (int i = first; i < xOffsets.size(); ++i)
            xOffsets.getReference (i) *= scale;
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        juce::Path outline;

        if (! source->getOutlineForGlyph (glyphNumber, outline))
            return false;

        path.addPath (outline, juce::AffineTransform::scale (scale));
        return true;
    }

private:
    juce::Typeface::Ptr source;
    float scale;
    float ascent;
};

juce::String styleName (unsigned fsSelection)
{
    const auto italic = (fsSelection & 0x01u) != 0;
    const auto bold = (fsSelection & 0x20u) != 0;

    if (bold)
        return italic ? "Bold Italic" : "Bold";

    return italic ? "Italic" : "Regular";
}
} // namespace

juce::Typeface::Ptr createEmbeddedTypeface (const void* fontData, size_t fontDataSize)
{
    auto platformTypeface = juce::Typeface::createSystemTypefaceFor (fontData, fontDataSize);

    // hhea: ascender and descender (negative) at 4 and 6. OS/2: fsSelection at 62, winAscent and
    // winDescent at 74 and 76 (78 bytes in every version of the table).
    const FontTables tables (fontData, fontDataSize);
    const auto hhea = tables.find ("hhea", 8);
    const auto os2 = tables.find ("OS/2", 78);

    if (platformTypeface == nullptr || hhea == 0 || os2 == 0)
        return platformTypeface;

    const auto ascender = tables.s16 (hhea + 4);
    const auto freeTypeLine = ascender - tables.s16 (hhea + 6);
    const auto gdiLine = (int) (tables.u16 (os2 + 74) + tables.u16 (os2 + 76));

    // Without both lines there is no difference to correct.
    if (freeTypeLine <= 0 || gdiLine <= 0)
        return platformTypeface;

    return new RescaledTypeface (std::move (platformTypeface), styleName (tables.u16 (os2 + 62)),
                                 (float) gdiLine / (float) freeTypeLine, (float) ascender / (float) freeTypeLine);
}
