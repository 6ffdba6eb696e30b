#pragma once

#include "editor/DrawingKit.h"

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

/** The bounds of the pixels at least half covered when text is drawn white in theme::font. */
inline juce::Rectangle<int> measureInk (const juce::String& text, float height)
{
    const auto box = boxFor (height);
    juce::Image image (juce::Image::ARGB, box.getRight() + 8, box.getBottom() + 8, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (theme::font (height));
        g.drawText (text, box, juce::Justification::centredLeft, false);
    }

    juce::Rectangle<int> ink;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= 0x80)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    return ink;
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
