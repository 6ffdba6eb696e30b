#include "editor/look/EmbeddedTypeface.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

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

    /** Where a name's Windows Unicode record starts in the file and its length in bytes of
        UTF-16BE, US English first; {0, 0} when the font has none. */
    std::pair<size_t, size_t> windowsName (unsigned nameId) const
    {
        const auto table = find ("name", 6);

        if (table == 0)
            return {};

        const auto count = (size_t) u16 (table + 2);
        const auto strings = table + u16 (table + 4);
        std::pair<size_t, size_t> found;

        for (size_t i = 0; i < count; ++i)
        {
            const auto record = table + 6 + 12 * i;

            if (u16 (record) != 3 || u16 (record + 2) != 1 || u16 (record + 6) != nameId)
                continue;

            const auto start = strings + u16 (record + 10);
            const auto length = (size_t) u16 (record + 8);

            if (start > size || length > size - start)
                continue;

            if (u16 (record + 4) == 0x409)
                return { start, length };

            if (found.second == 0)
                found = { start, length };
        }

        return found;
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

/** The font as GDI knows it, installed for this process alone and selected at a height of one
    em into a DC of its own, so that glyph outlines come in font units.

    JUCE's GDI typeface asks for outlines in the font's native curves and reads only quadratic
    ones: real Windows may hand a CFF font's over as cubic curves, which it would drop. Asked for
    Bézier curves, every Windows version and Wine hand over lines and cubics alike. */
class GdiFont
{
public:
    /** The font, or nothing when GDI cannot install it or selects another font by its name. */
    static std::unique_ptr<GdiFont> create (const void* fontData, size_t fontDataSize)
    {
        std::unique_ptr<GdiFont> created (new GdiFont (fontData, fontDataSize));
        return created->holds (fontData, fontDataSize) ? std::move (created) : nullptr;
    }

    ~GdiFont()
    {
        if (previousFont != nullptr)
            SelectObject (dc, previousFont);

        if (dc != nullptr)
            DeleteDC (dc);

        if (font != nullptr)
            DeleteObject (font);

        if (memoryFont != nullptr)
            RemoveFontMemResourceEx (memoryFont);
    }

    /** Adds a glyph's outline to the path, its font units times the scale and its y axis turned
        down; false, leaving the path as it was, when GDI gives no outline that reads whole. */
    bool appendOutline (int glyph, float scale, juce::Path& path)
    {
        // JUCE numbers its default glyph -1; GDI's glyph indices are 16 bits.
        if (glyph < 0 || glyph > 0xffff)
            return false;

        std::vector<juce::uint8> records;
        {
            const juce::ScopedLock sl (lock);
            const auto format = (UINT) (GGO_BEZIER | GGO_GLYPH_INDEX | GGO_UNHINTED);
            GLYPHMETRICS metrics {};
            const auto size = GetGlyphOutlineW (dc, (UINT) glyph, format, &metrics, 0, nullptr, &identity);

            if (size == GDI_ERROR)
                return false;

            records.resize (size);

            if (size > 0
                && GetGlyphOutlineW (dc, (UINT) glyph, format, &metrics, size, records.data(), &identity) != size)
                return false;
        }

        juce::Path outline;

        if (! readOutline (records, scale, outline))
            return false;

        path.addPath (outline);
        return true;
    }

private:
    static constexpr MAT2 identity { { 0, 1 }, { 0, 0 }, { 0, 0 }, { 0, 1 } };

    HANDLE memoryFont = nullptr;
    HFONT font = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previousFont = nullptr;
    juce::CriticalSection lock; // the DC and its font serve one thread at a time

    GdiFont (const void* fontData, size_t fontDataSize)
    {
        const FontTables tables (fontData, fontDataSize);
        const auto head = tables.find ("head", 54);
        const auto os2 = tables.find ("OS/2", 64);
        const auto [name, nameLength] = tables.windowsName (1);
        const auto nameUnits = nameLength / 2;

        // LOGFONT's face name holds 31 UTF-16 units and its terminator.
        if (head == 0 || os2 == 0 || nameUnits == 0 || nameUnits >= LF_FACESIZE)
            return;

        DWORD installed = 0;
        memoryFont = AddFontMemResourceEx (const_cast<void*> (fontData), (DWORD) fontDataSize, nullptr, &installed);

        if (memoryFont == nullptr)
            return;

        // The family GDI lists the font under (name 1), with the OS/2 weight and italic flag that
        // single out this face of it. unitsPerEm is at 18 in head; usWeightClass at 4 in OS/2.
        LOGFONTW description {};
        description.lfHeight = -(LONG) tables.u16 (head + 18);
        description.lfWeight = (LONG) tables.u16 (os2 + 4);
        description.lfItalic = (BYTE) ((tables.u16 (os2 + 62) & 0x01u) != 0 ? TRUE : FALSE);
        description.lfCharSet = DEFAULT_CHARSET;
        description.lfOutPrecision = OUT_OUTLINE_PRECIS;
        description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        description.lfQuality = PROOF_QUALITY;
        description.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;

        for (size_t i = 0; i < nameUnits; ++i)
            description.lfFaceName[i] = (WCHAR) tables.u16 (name + 2 * i);

        font = CreateFontIndirectW (&description);
        dc = CreateCompatibleDC (nullptr);

        // SelectObject answers null when it fails to select a font.
        if (font != nullptr && dc != nullptr)
            previousFont = SelectObject (dc, font);
    }

    /** True when the DC's font is made of these very bytes, not one installed under its name. */
    bool holds (const void* fontData, size_t fontDataSize) const
    {
        if (previousFont == nullptr || GetFontData (dc, 0, 0, nullptr, 0) != (DWORD) fontDataSize)
            return false;

        std::vector<juce::uint8> selected (fontDataSize);
        return GetFontData (dc, 0, 0, selected.data(), (DWORD) fontDataSize) == (DWORD) fontDataSize
               && std::memcmp (selected.data(), fontData, fontDataSize) == 0;
    }

    /** Reads GetGlyphOutline's polygons: each a header whose cb spans it and its records, each
        record lines, quadratic B-spline points or cubic Bézier triples. False on any record
        that does not fit what it claims. */
    static bool readOutline (const std::vector<juce::uint8>& records, float scale, juce::Path& outline)
    {
        const auto pointAt = [&] (size_t at)
        {
            POINTFX point;
            std::memcpy (&point, records.data() + at, sizeof (point));
            const auto fixed = [] (FIXED f) { return (float) f.value + (float) f.fract / 65536.0f; };
            return juce::Point<float> (fixed (point.x) * scale, -fixed (point.y) * scale);
        };

        const auto size = records.size();
        constexpr auto recordHeader = offsetof (TTPOLYCURVE, apfx);

        for (size_t polygon = 0; polygon < size;)
        {
            TTPOLYGONHEADER header;

            if (size - polygon < sizeof (header))
                return false;

            std::memcpy (&header, records.data() + polygon, sizeof (header));

            if (header.dwType != TT_POLYGON_TYPE || header.cb < sizeof (header) || header.cb > size - polygon)
                return false;

            const auto end = polygon + header.cb;
            outline.startNewSubPath (pointAt (polygon + offsetof (TTPOLYGONHEADER, pfxStart)));

            for (auto record = polygon + sizeof (header); record < end;)
            {
                if (end - record < recordHeader)
                    return false;

                WORD type, count;
                std::memcpy (&type, records.data() + record + offsetof (TTPOLYCURVE, wType), sizeof (type));
                std::memcpy (&count, records.data() + record + offsetof (TTPOLYCURVE, cpfx), sizeof (count));
                const auto points = record + recordHeader;

                if (count == 0 || (end - points) / sizeof (POINTFX) < count)
                    return false;

                const auto point = [&] (int i) { return pointAt (points + (size_t) i * sizeof (POINTFX)); };

                if (type == TT_PRIM_LINE)
                {
                    for (int i = 0; i < count; ++i)
                        outline.lineTo (point (i));
                }
                else if (type == TT_PRIM_QSPLINE && count >= 2)
                {
                    // Between two control points lies an implied point on the curve, halfway.
                    for (int i = 0; i + 1 < count; ++i)
                    {
                        const auto control = point (i);
                        const auto next = point (i + 1);
                        outline.quadraticTo (control, i + 2 < count ? (control + next) * 0.5f : next);
                    }
                }
                else if (type == TT_PRIM_CSPLINE && count % 3 == 0)
                {
                    for (int i = 0; i < count; i += 3)
                        outline.cubicTo (point (i), point (i + 1), point (i + 2));
                }
                else
                {
                    return false;
                }

                record = points + (size_t) count * sizeof (POINTFX);
            }

            outline.closeSubPath();
            polygon = end;
        }

        return true;
    }

    JUCE_DECLARE_NON_COPYABLE (GdiFont)
};

/** The platform typeface at the size and line that FreeType gives the same font.

    JUCE's GDI typeface scales outlines, advances and its ascent by tmHeight, which GDI takes
    from the OS/2 winAscent plus winDescent; FreeType takes the hhea ascender plus descender.
    Fonts whose two pairs differ (League Spartan Bold: 2980 against 1840 units) would draw
    their glyphs smaller on Windows, and sit lower in their line. Outlines come from GdiFont,
    in font units over the FreeType line, or, when it has none, from the platform typeface. */
class RescaledTypeface final : public juce::Typeface
{
public:
    RescaledTypeface (juce::Typeface::Ptr platformTypeface, const juce::String& styleName, float glyphScale,
                      float ascentProportion, std::unique_ptr<GdiFont> gdiOutlines, float fontUnitScale)
        : juce::Typeface (platformTypeface->getName(), styleName),
          source (std::move (platformTypeface)),
          scale (glyphScale),
          ascent (ascentProportion),
          gdiFont (std::move (gdiOutlines)),
          unitScale (fontUnitScale)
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
        if (gdiFont != nullptr && gdiFont->appendOutline (glyphNumber, unitScale, path))
            return true;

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
    std::unique_ptr<GdiFont> gdiFont;
    float unitScale; // font units to font heights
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
                                 (float) gdiLine / (float) freeTypeLine, (float) ascender / (float) freeTypeLine,
                                 GdiFont::create (fontData, fontDataSize), 1.0f / (float) freeTypeLine);
}
