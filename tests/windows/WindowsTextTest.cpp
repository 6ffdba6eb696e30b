// The editor's text on Windows: the embedded typeface, and the ink of fixed texts in
// theme::font, which must fall where it falls on Linux (tests/TextInk.h), where the panel's
// boxes were fitted to it. GDI measures this font's line by its OS/2 metrics, FreeType by its
// hhea ones, so that this font's glyphs, left to JUCE's GDI typeface, come out at 62 % of their
// Linux size.
//
// Prints one PASS or FAIL line per check and exits non-zero when any check failed.

#include "CheckReport.h"
#include "TextInk.h"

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
    }

    return report.finish();
}
