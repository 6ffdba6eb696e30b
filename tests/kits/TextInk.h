#pragma once

#include "editor/look/DrawingKit.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** The ink that fixed texts leave in theme::font, measured on Linux, where the panel's boxes
    were fitted to them. The Linux tests and the Windows test run (under Wine) both hold their
    own platform's ink to these figures, so the two platforms' text cannot drift apart. */
namespace textink
{
struct Case
{
    const char* text;
    float height;
    juce::Rectangle<int> ink; // where the ink falls when measured as measureInk does
};

// The preset name at the editor's scales 0.8 and 1.6, the chord display's root and symbol, the
// sequencer's step values and a knob's caption.
inline const Case cases[] = {
    { "Golden Ripple", 11.2f, { 8, 13, 74, 12 } },
    { "Golden Ripple", 22.4f, { 9, 19, 146, 22 } },
    { "C", 54.88f, { 10, 37, 33, 41 } },
    { "m(add9)", 31.36f, { 9, 24, 123, 31 } },
    { "0.75 1/16", 10.5f, { 8, 13, 45, 9 } },
    { "CUTOFF", 8.0f, { 8, 12, 30, 6 } },
};

/** The box the text is drawn in, justified left and centred vertically, as the panel draws its
    labels: the ink's top shows where the typeface puts the text in its line. */
inline juce::Rectangle<int> boxFor (float height)
{
    return { 8, 8, 400, juce::roundToInt (2.0f * height) };
}

/** The text drawn white in theme::font into a transparent image, with a margin round its box. */
inline juce::Image drawText (const juce::String& text, float height)
{
    const auto box = boxFor (height);
    juce::Image image (juce::Image::ARGB, box.getRight() + 8, box.getBottom() + 8, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (theme::font (height));
        g.drawText (text, box, juce::Justification::centredLeft, false);
    }

    return image;
}

/** The bounds of the pixels at least half covered when text is drawn white in theme::font. */
inline juce::Rectangle<int> measureInk (const juce::String& text, float height)
{
    const auto image = drawText (text, height);
    juce::Rectangle<int> ink;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= 0x80)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    return ink;
}

/** How much ink the text leaves, in whole pixels: the coverage of every pixel, summed. */
inline int measureInkArea (const juce::String& text, float height)
{
    const auto image = drawText (text, height);
    int alphas = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            alphas += image.getPixelAt (x, y).getAlpha();

    return juce::roundToInt ((float) alphas / 255.0f);
}

struct RoundLetter
{
    const char* text;
    float height;
    int area;                   // pixels, as measureInkArea sums them
    juce::Rectangle<int> units; // the glyph's outline bounds in font units, y down from its origin
};

// A font height spans the 1840 units of the font's hhea ascender plus descender.
inline constexpr float unitsPerHeight = 1840.0f;

// Letters drawn almost all in curves: an outline that lost its curves would leave a bare
// polygon between the few points on them, or nothing at all.
inline const RoundLetter roundLetters[] = {
    { "O", 80.0f, 1899, { 41, -1344, 1354, 1368 } },
    { "S", 80.0f, 1438, { 28, -1344, 991, 1368 } },
    { "C", 80.0f, 1433, { 53, -1344, 1136, 1368 } },
};

/** A glyph's outline bounds in font heights, as the typeface hands its outlines over. */
inline juce::Rectangle<float> inFontHeights (juce::Rectangle<int> units)
{
    return units.toFloat() / unitsPerHeight;
}

/** The outline of the text's first glyph in theme::font, one unit to a font height. */
inline juce::Path glyphOutline (const juce::String& text)
{
    const auto typeface = theme::font (1.0f).getTypefacePtr();
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions (text, glyphs, offsets);

    juce::Path outline;

    if (! glyphs.isEmpty())
        typeface->getOutlineForGlyph (glyphs.getFirst(), outline);

    return outline;
}

/** The cubic segments in a path. FreeType and GDI's Bézier outlines hand this CFF font's curves
    over as cubics; JUCE's own GDI typeface turns every curve into quadratic ones, or drops it. */
inline int countCubics (const juce::Path& path)
{
    int cubics = 0;

    for (juce::Path::Iterator i (path); i.next();)
        cubics += i.elementType == juce::Path::Iterator::cubicTo ? 1 : 0;

    return cubics;
}

/** Every edge within the tolerance, in the rectangles' units. */
inline bool matchesWithin (juce::Rectangle<float> measured, juce::Rectangle<float> expected, float tolerance)
{
    const auto close = [tolerance] (float a, float b) { return std::abs (a - b) <= tolerance; };

    return close (measured.getX(), expected.getX()) && close (measured.getY(), expected.getY())
           && close (measured.getRight(), expected.getRight()) && close (measured.getBottom(), expected.getBottom());
}

/** Sizes agree within 5 %; positions within 5 % of the text's height, and at least a pixel. */
inline bool matches (juce::Rectangle<int> measured, juce::Rectangle<int> expected)
{
    const auto close = [] (int a, int b, float tolerance) { return std::abs (a - b) <= tolerance; };
    const auto place = juce::jmax (1.0f, 0.05f * (float) expected.getHeight());

    return close (measured.getWidth(), expected.getWidth(), 0.05f * (float) expected.getWidth())
           && close (measured.getHeight(), expected.getHeight(), 0.05f * (float) expected.getHeight())
           && close (measured.getX(), expected.getX(), place) && close (measured.getY(), expected.getY(), place);
}
} // namespace textink
