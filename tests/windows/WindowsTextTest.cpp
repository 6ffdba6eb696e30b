// The editor's text on Windows: the embedded typeface, and the ink of fixed texts in
// theme::font, which must fall where it falls on Linux (tests/TextInk.h), where the panel's
// boxes were fitted to it. GDI measures this font's line by its OS/2 metrics, FreeType by its
// hhea ones; without the correction every text would come out at 62 % of its size.
//
// Prints one PASS or FAIL line per check and exits non-zero when any check failed.

#include "TextInk.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
int passed = 0;
int failed = 0;

bool check (bool ok, const juce::String& what)
{
    std::printf ("%s: %s\n", ok ? "PASS" : "FAIL", what.toRawUTF8());
    std::fflush (stdout);
    (ok ? passed : failed) += 1;
    return ok;
}
} // namespace

int main()
{
    {
        juce::ScopedJuceInitialiser_GUI gui;

        // GDI names the family by the font's own name table: "League Spartan Bold".
        const auto font = theme::font (14.0f);
        check (font.getTypefaceName().startsWith ("League Spartan") && font.getTypefaceStyle() == "Bold",
               "theme::font is the embedded League Spartan Bold (" + font.getTypefaceName() + " "
                   + font.getTypefaceStyle() + ")");

        for (const auto& c : textink::cases)
        {
            const auto ink = textink::measureInk (c.text, c.height);
            check (textink::matches (ink, c.ink), "\"" + juce::String (c.text) + "\" at " + juce::String (c.height)
                                                       + " px leaves its ink at " + ink.toString() + " (Linux: "
                                                       + c.ink.toString() + ")");
        }
    }

    std::printf ("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
