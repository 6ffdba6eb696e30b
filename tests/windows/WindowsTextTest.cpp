// The editor's text on Windows: the embedded typeface, and the ink of fixed texts in
// theme::font, which must fall where it falls on Linux (tests/kits/TextInk.h), where the panel's
// boxes were fitted to it. GDI measures this font's line by its OS/2 metrics, FreeType by its
// hhea ones, so that this font's glyphs, left to JUCE's GDI typeface, come out at 62 % of their
// Linux size.
//
// Prints one PASS or FAIL line per check and exits non-zero when any check failed.

#include "CheckReport.h"
#include "kits/TextInk.h"

#include <juce_events/juce_events.h>

int main()
{
    CheckReport report;
    {
        juce::ScopedJuceInitialiser_GUI gui;

        // GDI names the family by the font's own name table: "League Spartan Bold".
        const auto font = theme::font (14.0f);
        report.check (font.getTypefaceName().startsWith ("League Spartan") && font.getTypefaceStyle() == "Bold",
                      "theme::font is the embedded League Spartan Bold (" + font.getTypefaceName() + " "
                          + font.getTypefaceStyle() + ")");

        for (const auto& c : textink::cases)
        {
            const auto ink = textink::measureInk (c.text, c.height);
            report.check (textink::matches (ink, c.ink),
                          "\"" + juce::String (c.text) + "\" at " + juce::String (c.height) + " px leaves its ink at "
                              + ink.toString() + " (Linux: " + c.ink.toString() + ")");
        }

        // Windows may hand a CFF font's native outlines over in cubic curves, which JUCE's GDI
        // typeface drops: round letters would lose their ink. The typeface reads GDI's Bézier
        // outlines instead, cubic everywhere. Wine makes those from the font's cubic control
        // points read as quadratic ones, which bulges curves out by up to a tenth more ink, so
        // areas may differ by 15 %; a letter that lost its curves keeps little or none.
        for (const auto& c : textink::roundLetters)
        {
            const auto area = textink::measureInkArea (c.text, c.height);
            report.check (std::abs (area - c.area) <= 0.15f * (float) c.area,
                          "\"" + juce::String (c.text) + "\" at " + juce::String (c.height) + " px leaves "
                              + juce::String (area) + " px of ink (Linux: " + juce::String (c.area) + ")");

            const auto outline = textink::glyphOutline (c.text);
            const auto expected = textink::inFontHeights (c.units);
            report.check (textink::countCubics (outline) > 0
                              && textink::matchesWithin (outline.getBounds(), expected, 1.0f / textink::unitsPerHeight),
                          "\"" + juce::String (c.text) + "\" is outlined in " + juce::String (textink::countCubics (outline))
                              + " cubic curves within " + outline.getBounds().toString() + " (Linux: " + expected.toString()
                              + ")");
        }
    }

    return report.finish();
}
