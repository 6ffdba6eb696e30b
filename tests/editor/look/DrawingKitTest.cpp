#include "editor/look/DrawingKit.h"
#include "editor/look/Look.h"
#include "editor/look/Palette.h"

#include "PlinkwellResources.h"
#include "kits/TextInk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>
#include <optional>

namespace
{
juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

bool isTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

/** True when an opaque-ish pixel carries the hue of a saturated accent colour. */
bool showsAccent (juce::Colour pixel, juce::Colour accent)
{
    const auto d = std::abs (pixel.getHue() - accent.getHue());
    return pixel.getAlpha() > 0xc0 && pixel.getSaturation() > 0.4f && juce::jmin (d, 1.0f - d) < 0.04f;
}

/** A brushed row as signed strength: white pixels lighten (+), black ones darken (-). */
std::vector<float> signedRow (const juce::Image& texture, int y)
{
    std::vector<float> row;

    for (int x = 0; x < texture.getWidth(); ++x)
    {
        const auto pixel = texture.getPixelAt (x, y);
        const auto alpha = pixel.getFloatAlpha();
        row.push_back (pixel.getBrightness() > 0.5f ? alpha : -alpha);
    }

    return row;
}

float harmonicMagnitude (const std::vector<float>& row, int harmonic)
{
    std::complex<double> sum;

    for (size_t x = 0; x < row.size(); ++x)
        sum += (double) row[x] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * harmonic * (double) x / (double) row.size());

    return (float) std::abs (sum);
}
} // namespace

TEST (Textures, GrainStartsWithTheSeededSpecksAndStaysFaint)
{
    const auto& grain = theme::grainTexture();
    ASSERT_EQ (grain.getWidth(), 256);
    ASSERT_EQ (grain.getHeight(), 256);
    EXPECT_EQ (grain.getFormat(), juce::Image::ARGB);

    // Seed 4242: black at alpha 6, then white at alpha 6, 8 and 10.
    const juce::uint32 firstPixels[] = { 0x06000000, 0x06ffffff, 0x08ffffff, 0x0affffff };

    for (int x = 0; x < 4; ++x)
    {
        SCOPED_TRACE (x);
        EXPECT_EQ (grain.getPixelAt (x, 0).getARGB(), firstPixels[x]);
    }

    // Dark specks reach alpha 0.1 (byte 26 at most), light ones only 0.045 (byte 12 at most).
    int darkest = 0, lightest = 0;

    for (int y = 0; y < grain.getHeight(); ++y)
    {
        for (int x = 0; x < grain.getWidth(); ++x)
        {
            const auto pixel = grain.getPixelAt (x, y);
            auto& strongest = pixel.getBrightness() > 0.5f ? lightest : darkest;
            strongest = juce::jmax (strongest, (int) pixel.getAlpha());
        }
    }

    EXPECT_GE (darkest, 24);
    EXPECT_LE (darkest, 26);
    EXPECT_GE (lightest, 10);
    EXPECT_LE (lightest, 12);
}

TEST (Textures, BrushedRowsRippleWithTheirSeededStrokes)
{
    const auto& brushed = theme::brushedTexture();
    ASSERT_EQ (brushed.getWidth(), 512);
    ASSERT_EQ (brushed.getHeight(), 256);
    EXPECT_EQ (brushed.getFormat(), juce::Image::ARGB);

    // Seed 5115: the first row ripples three times across and darkens slightly (amplitude about
    // -0.08). Its 512 pixel draws come before the second row's, which ripples once and darkens
    // clearly (amplitude about -0.69): an extra or missing draw per pixel would change both.
    struct Row
    {
        int y, cycles;
        float minMean, maxMean;
    };

    for (const auto& row : { Row { 0, 3, -0.02f, -0.002f }, Row { 1, 1, -0.2f, -0.05f } })
    {
        SCOPED_TRACE (row.y);
        const auto strength = signedRow (brushed, row.y);
        const auto dominant = harmonicMagnitude (strength, row.cycles);

        for (int other = 1; other <= 5; ++other)
        {
            if (other == row.cycles)
                continue;

            EXPECT_GT (dominant, 2.0f * harmonicMagnitude (strength, other)) << "harmonic " << other;
        }

        const auto mean = std::accumulate (strength.begin(), strength.end(), 0.0f) / (float) strength.size();
        EXPECT_GT (mean, row.minMean);
        EXPECT_LT (mean, row.maxMean);
    }

    // The strokes stay faint: 0.16 of a value that never reaches 1.25.
    int strongest = 0;

    for (int y = 0; y < brushed.getHeight(); ++y)
        for (int x = 0; x < brushed.getWidth(); ++x)
            strongest = juce::jmax (strongest, (int) brushed.getPixelAt (x, y).getAlpha());

    EXPECT_LE (strongest, 51);
    EXPECT_GT (strongest, 30);
}

TEST (Logo, RecolouringTouchesOnlyVisibleDarkGreys)
{
    const auto target = juce::Colour (0xffeeeff1);

    struct Case
    {
        juce::uint32 argb;
        bool recoloured;
        const char* what;
    };

    const Case cases[] = {
        { 0x00000000, false, "transparent" },
        { 0xff2a2c30, true, "the logo's dark grey" },
        { 0x802a2c30, true, "a half-covered edge of it" },
        { 0xff575757, true, "grey just below brightness 0.35" },
        { 0xff5a5a5a, false, "grey just above brightness 0.35" },
        { 0xff303030, true, "neutral dark grey" },
        { 0xff302828, true, "saturation 0.17" },
        { 0xff302424, false, "saturation 0.25" },
        { 0xff3fd0c9, false, "the teal accent" },
        { 0xff501010, false, "dark but saturated red" },
        { 0xffe0e0e0, false, "bright grey" },
    };

    auto source = blankImage ((int) std::size (cases), 1);

    for (int x = 0; x < source.getWidth(); ++x)
        source.setPixelAt (x, 0, juce::Colour (cases[x].argb));

    const auto before = source.createCopy();
    const auto result = theme::recolourDarkGreys (source, target);
    ASSERT_EQ (result.getWidth(), source.getWidth());
    EXPECT_EQ (result.getFormat(), juce::Image::ARGB);

    for (int x = 0; x < source.getWidth(); ++x)
    {
        SCOPED_TRACE (cases[x].what);
        const auto original = before.getPixelAt (x, 0);
        const auto pixel = result.getPixelAt (x, 0);
        const auto expected = cases[x].recoloured ? target.withAlpha (original.getAlpha()) : original;

        EXPECT_EQ (pixel.getAlpha(), original.getAlpha());
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 2);
        EXPECT_EQ (source.getPixelAt (x, 0).getARGB(), original.getARGB()) << "the source is never written";
    }
}

TEST (Logo, HeaderCopyLightensTheRingAndKeepsTheAccent)
{
    const auto logo = loadLogoImage();
    ASSERT_TRUE (logo.isValid());
    ASSERT_EQ (logo.getWidth(), 512);
    ASSERT_EQ (logo.getHeight(), 512);

    const auto light = juce::Colour (0xffeeeff1);
    const auto header = theme::logoImage (light);
    ASSERT_TRUE (header.isValid());

    const auto ring = juce::Point<int> (92, 256);   // on the left of the C
    const auto accent = juce::Point<int> (420, 256); // the dot in the C's mouth

    EXPECT_EQ (header.getPixelAt (0, 0).getAlpha(), 0) << "the background stays transparent";
    EXPECT_EQ (header.getPixelAt (ring.x, ring.y).getARGB(), light.getARGB());
    EXPECT_EQ (header.getPixelAt (accent.x, accent.y).getARGB(), logo.getPixelAt (accent.x, accent.y).getARGB());
    EXPECT_TRUE (showsAccent (header.getPixelAt (accent.x, accent.y), theme::palette::teal));

    // The image cache's copy keeps its dark ring for the next caller.
    EXPECT_LT (loadLogoImage().getPixelAt (ring.x, ring.y).getBrightness(), 0.35f);
}

TEST (Font, IsTheEmbeddedTypefaceEverywhere)
{
    const auto small = theme::font (9.0f);
    const auto large = theme::font (40.0f);

    EXPECT_EQ (small.getTypefaceName(), juce::String ("League Spartan"));
    EXPECT_FLOAT_EQ (small.getHeight(), 9.0f);
    EXPECT_FLOAT_EQ (large.getHeight(), 40.0f);
    EXPECT_EQ (small.getTypefaceStyle(), juce::String ("Bold"));
    EXPECT_EQ (small.getTypefacePtr().get(), large.getTypefacePtr().get()) << "created once";

    // Made from the program's own CFF font data, not looked up among the system's fonts.
    ASSERT_GT (BinaryData::LeagueSpartanBold_otfSize, 4);
    EXPECT_EQ (juce::String (BinaryData::LeagueSpartanBold_otf, 4), juce::String ("OTTO"));
    const auto system = juce::Typeface::createSystemTypefaceFor (juce::Font ("League Spartan", 14.0f, juce::Font::bold));
    EXPECT_NE (small.getTypefacePtr().get(), system.get());

    // JUCE widgets that ask the look for its default sans-serif font get the same typeface.
    theme::Look look;
    const auto fallback = look.getTypefaceForFont (juce::Font (14.0f));
    ASSERT_NE (fallback, nullptr);
    EXPECT_EQ (fallback->getName(), juce::String ("League Spartan"));
}

// The Windows test run holds the Windows build to the same figures.
TEST (Font, TextLeavesTheInkThePanelWasFittedTo)
{
    for (const auto& c : textink::cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " at " + juce::String (c.height));
        EXPECT_EQ (textink::measureInk (c.text, c.height), c.ink) << textink::measureInk (c.text, c.height).toString();
    }
}

TEST (Font, RoundLettersKeepTheirCurves)
{
    for (const auto& c : textink::roundLetters)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (textink::measureInkArea (c.text, c.height), c.area);

        const auto outline = textink::glyphOutline (c.text);
        EXPECT_GT (textink::countCubics (outline), 0);
        EXPECT_TRUE (textink::matchesWithin (outline.getBounds(), textink::inFontHeights (c.units), 1.0e-5f))
            << outline.getBounds().toString();
    }
}

TEST (EngravedCaption, ShadowLiesOnePixelBelowAndUnderTheCaption)
{
    const juce::Rectangle<float> area { 10.0f, 10.0f, 120.0f, 16.0f };
    const auto inkOf = [] (const juce::Image& image, auto&& counts)
    {
        juce::Rectangle<int> ink;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (counts (image.getPixelAt (x, y)))
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

        return ink;
    };
    const auto inked = [] (juce::Colour pixel) { return pixel.getAlpha() > 0; };

    auto plain = blankImage (140, 40);
    {
        juce::Graphics g (plain);
        g.setColour (juce::Colours::white);
        theme::drawCaption (g, "RATE", area, 9.0f, 1.2f, juce::Justification::centred);
    }

    // A transparent caption leaves its shadow alone to be measured.
    auto shadow = blankImage (140, 40);
    {
        juce::Graphics g (shadow);
        theme::drawEngravedCaption (g, "RATE", area, 9.0f, 1.2f, juce::Colours::transparentBlack,
                                    juce::Justification::centred);
    }

    const auto captionInk = inkOf (plain, inked);
    ASSERT_FALSE (captionInk.isEmpty());
    EXPECT_EQ (inkOf (shadow, inked), captionInk.translated (0, 1));
    EXPECT_TRUE (inkOf (shadow, [] (juce::Colour pixel)
                        { return pixel.getAlpha() > theme::palette::engraveShadow.getAlpha() || pixel.getBrightness() > 0.0f; })
                     .isEmpty())
        << "the shadow is black at no more than the engraving's alpha";

    // With its colour, the caption covers its shadow: where both have ink the caption shows
    // (a shadow drawn over it would take 60 % of its brightness; the caption's own edges
    // blend in a little of what lies under them), and the shadow's last row shows it alone.
    const auto colour = theme::palette::labelGrey; // opaque, so a covered shadow cannot show through
    auto engraved = blankImage (140, 40);
    {
        juce::Graphics g (engraved);
        theme::drawEngravedCaption (g, "RATE", area, 9.0f, 1.2f, colour, juce::Justification::centred);
    }

    const auto bottom = inkOf (shadow, inked).getBottom() - 1;
    int covered = 0;

    for (int y = 0; y < engraved.getHeight(); ++y)
    {
        for (int x = 0; x < engraved.getWidth(); ++x)
        {
            if (plain.getPixelAt (x, y).getAlpha() == 0xff && inked (shadow.getPixelAt (x, y)))
            {
                ++covered;
                EXPECT_NEAR (engraved.getPixelAt (x, y).getBrightness(), colour.getBrightness(), 0.1f) << x << ", " << y;
            }

            if (y == bottom && inked (shadow.getPixelAt (x, y)))
            {
                EXPECT_EQ (engraved.getPixelAt (x, y), shadow.getPixelAt (x, y)) << x;
            }
        }
    }

    EXPECT_GT (covered, 0);
}

TEST (EngravedText, BlanksAdvanceWithoutInkAndGetNoLetterSpacing)
{
    for (const auto capHeight : { 10.0f, 17.0f, 30.0f })
    {
        SCOPED_TRACE (capHeight);
        auto image = blankImage (200, 60);
        juce::Graphics g (image);

        for (const auto blanks : { 1, 3 })
        {
            const auto end = theme::drawEngravedText (g, juce::String::repeatedString (" ", blanks), 12.0f, 5.0f,
                                                      capHeight, 4.0f);
            EXPECT_FLOAT_EQ (end, 12.0f + 0.42f * capHeight * (float) blanks);
        }

        EXPECT_TRUE (isTransparent (image));

        // Letter spacing goes between touching letters only, never beside a blank.
        const auto width = [&] (const juce::String& text)
        { return theme::drawEngravedText (g, text, 0.0f, 5.0f, capHeight, 4.0f); };

        const auto a = width ("A"), b = width ("B");
        EXPECT_GT (a, 0.0f);
        EXPECT_NEAR (width ("AB"), a + 4.0f + b, 1.0e-3f);
        EXPECT_NEAR (width ("A B"), a + 0.42f * capHeight + b, 1.0e-3f);
        EXPECT_NEAR (width (" A"), 0.42f * capHeight + a, 1.0e-3f);
    }
}

TEST (EngravedText, CapitalsAreExactlyTheCapHeightTall)
{
    for (const auto capHeight : { 12.0f, 17.0f, 40.0f })
    {
        SCOPED_TRACE (capHeight);
        auto image = blankImage (200, 80);
        {
            juce::Graphics g (image);
            theme::drawEngravedText (g, "H", 10.0f, 10.0f, capHeight, 2.0f);
        }

        // The face spans top .. top + capHeight; its drop shadow reaches 1.3 lower.
        const auto column = 10 + juce::roundToInt (capHeight * 0.1f);
        const auto inside = 10 + juce::roundToInt (capHeight * 0.2f);
        EXPECT_EQ (image.getPixelAt (column, 8).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (column, inside).getAlpha(), 0xff);
        EXPECT_EQ (image.getPixelAt (column, (int) (10.0f + capHeight) - 1).getAlpha(), 0xff);
        EXPECT_EQ (image.getPixelAt (column, (int) (10.0f + capHeight) + 2).getAlpha(), 0);
    }
}

namespace
{
/** A text button painted through the look, its keycap body spanning (1, 0.5) to (79, 25). */
class ButtonPainter
{
public:
    ButtonPainter()
    {
        button.setLookAndFeel (&look);
        button.setBounds (0, 0, 80, 28);
    }

    ~ButtonPainter() { button.setLookAndFeel (nullptr); }

    juce::Image paint()
    {
        auto image = blankImage (80, 28);
        juce::Graphics g (image);
        button.paintEntireComponent (g, false);
        return image;
    }

    juce::Image paintTextOnly()
    {
        auto image = blankImage (80, 28);
        juce::Graphics g (image);
        look.drawButtonText (g, button, false, false);
        return image;
    }

    theme::Look look;
    juce::TextButton button;
};

juce::Colour mostOpaquePixel (const juce::Image& image)
{
    juce::Colour best;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);

    return best;
}
} // namespace

TEST (LookButtons, LitKeycapTakesTheAccentPropertyOrGold)
{
    struct Case
    {
        const char* what;
        std::optional<juce::int64> accent;
        juce::Colour expected;
    };

    const Case cases[] = {
        { "no accent property", std::nullopt, theme::palette::gold },
        { "teal accent", (juce::int64) 0xff3fd0c9, theme::palette::teal },
        { "blue accent as a negative int", (juce::int64) (juce::int32) 0xff5b9cf0, theme::palette::blue },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ButtonPainter painter;
        painter.button.setToggleState (true, juce::dontSendNotification);

        if (c.accent)
            painter.button.getProperties().set ("accent", juce::var (*c.accent));

        const auto image = painter.paint();
        EXPECT_TRUE (showsAccent (image.getPixelAt (6, 14), c.expected)) << image.getPixelAt (6, 14).toDisplayString (true);
        EXPECT_TRUE (showsAccent (image.getPixelAt (70, 20), c.expected));
    }

    // Unlit, the property is ignored: the keycap is the dark grey body.
    ButtonPainter unlit;
    unlit.button.getProperties().set ("accent", juce::var ((juce::int64) 0xff3fd0c9));
    const auto body = unlit.paint().getPixelAt (6, 14);
    EXPECT_LT (body.getSaturation(), 0.3f);
    EXPECT_LT (body.getBrightness(), 0.35f);
}

TEST (LookButtons, ModifiedMarkStaysWholeWhenTheNameIsShortened)
{
    // The header's name readout: 340 wide, so 334 for its text, at the font of a 32-high button.
    const auto readoutFont = theme::font (14.0f);
    const juce::String longName = juce::String::repeatedString ("Golden Ripple ", 6).substring (0, 80);

    const struct
    {
        const char* what;
        juce::String text;
        float width;
        bool shortened;
    } cases[] = {
        { "a short name keeps its mark as it is", "Golden Ripple" + theme::modifiedMark, 334.0f, false },
        { "an 80-character name gives way to the mark", longName + theme::modifiedMark, 334.0f, true },
        { "wide letters give way too", juce::String::repeatedString ("W", 80) + theme::modifiedMark, 334.0f, true },
        { "a box too small for any name keeps the mark alone", longName + theme::modifiedMark, 12.0f, true },
        { "an unmodified name is left to JUCE's own ellipsis", longName, 334.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto fitted = theme::fitButtonText (c.text, readoutFont, c.width);
        EXPECT_EQ (fitted != c.text, c.shortened) << fitted;

        // Laid out as the look draws it: squeezed to 75 % at most, then cut with an ellipsis.
        juce::GlyphArrangement layout;
        layout.addFittedText (readoutFont, fitted, 0.0f, 0.0f, c.width, 30.0f, juce::Justification::centred, 1, 0.75f);
        juce::String shown;

        for (int i = 0; i < layout.getNumGlyphs(); ++i)
            shown += juce::String::charToString (layout.getGlyph (i).getCharacter());

        EXPECT_EQ (shown.endsWith ("*"), c.text.endsWith (theme::modifiedMark)) << shown;

        if (c.shortened)
        {
            EXPECT_EQ (shown, fitted.trim()) << "nothing more is cut";
            EXPECT_TRUE (c.width < 20.0f || shown.contains ("...")) << shown;
        }

        EXPECT_LE (layout.getBoundingBox (0, -1, true).getWidth(), c.width + 0.5f);
    }
}

TEST (LookButtons, DisabledButtonIsDimmedWithALighterShadow)
{
    ButtonPainter enabled, disabled;
    disabled.button.setEnabled (false);

    for (auto* painter : { &enabled, &disabled })
        painter->button.setToggleState (true, juce::dontSendNotification);

    const auto litOn = enabled.paint().getPixelAt (6, 14);
    const auto litOff = disabled.paint().getPixelAt (6, 14);
    EXPECT_LT (litOff.getSaturation(), 0.6f * litOn.getSaturation());
    EXPECT_LT (litOff.getBrightness(), litOn.getBrightness());

    // Unlit keycaps stand up on a dark drop shadow, seen in the row below the body (row 26);
    // a disabled one stands flatter, on a shadow under half as dark.
    for (auto* painter : { &enabled, &disabled })
        painter->button.setToggleState (false, juce::dontSendNotification);

    const auto shadowBelow = [] (const juce::Image& image)
    {
        juce::Colour darkest;
        for (int x = 10; x < 70; ++x)
            if (image.getPixelAt (x, 26).getAlpha() > darkest.getAlpha())
                darkest = image.getPixelAt (x, 26);
        return darkest;
    };

    const auto standing = shadowBelow (enabled.paint()), flatter = shadowBelow (disabled.paint());
    EXPECT_LT (standing.getBrightness(), 0.05f);
    EXPECT_GT (standing.getAlpha(), 0xa0);
    EXPECT_GT (flatter.getAlpha(), 0x20);
    EXPECT_LT (flatter.getAlpha(), standing.getAlpha() / 2);

    // Text: light on an unlit key, dark on a lit one; disabled, the same colour at a quarter to
    // a half of its opacity.
    for (const bool lit : { false, true })
    {
        SCOPED_TRACE (lit ? "lit" : "unlit");
        const auto inkOf = [lit] (bool isEnabled)
        {
            ButtonPainter painter;
            painter.button.setButtonText ("HM");
            painter.button.setToggleState (lit, juce::dontSendNotification);
            painter.button.setEnabled (isEnabled);
            return mostOpaquePixel (painter.paintTextOnly());
        };

        const auto ink = inkOf (true), dimmed = inkOf (false);
        EXPECT_EQ (ink.getAlpha(), 0xff);
        EXPECT_TRUE (lit ? ink.getBrightness() < 0.1f : ink.getBrightness() > 0.9f) << ink.toDisplayString (true);
        EXPECT_GT (dimmed.getAlpha(), 0x40);
        EXPECT_LT (dimmed.getAlpha(), 0x80);
        EXPECT_NEAR (dimmed.getRed(), ink.getRed(), 3);
        EXPECT_NEAR (dimmed.getBlue(), ink.getBlue(), 3);
    }
}

namespace
{
/** A 50 x 50 rotary knob painted through the look, so its centre is (25, 25). */
juce::Image paintKnob (double value, bool bipolar)
{
    theme::Look look;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    slider.setBounds (0, 0, 50, 50);
    slider.setRange (0.0, 1.0);
    slider.setValue (value, juce::dontSendNotification);
    slider.setColour (juce::Slider::rotarySliderFillColourId, theme::palette::gold);
    slider.getProperties().set ("bipolar", bipolar);

    auto image = blankImage (50, 50);
    {
        juce::Graphics g (image);
        slider.paintEntireComponent (g, false);
    }
    slider.setLookAndFeel (nullptr);
    return image;
}

/** A point on the knob's track (radius 23.5) at an angle from twelve o'clock. */
juce::Colour trackPixel (const juce::Image& image, float angle)
{
    return image.getPixelAt (juce::roundToInt (25.0f + 23.5f * std::sin (angle) - 0.5f),
                             juce::roundToInt (25.0f - 23.5f * std::cos (angle) - 0.5f));
}
} // namespace

TEST (LookKnob, ValueArcRunsFromStartOrFromTheBipolarCentre)
{
    // JUCE's default rotary sweep is symmetric about twelve o'clock, so these two probes sit
    // left and right of the bipolar origin.
    struct Case
    {
        double value;
        bool bipolar, leftLit, rightLit;
    };

    const Case cases[] = {
        { 0.5, false, true, false },
        { 0.5, true, false, false }, // at the centre a bipolar knob shows no arc
        { 0.0, true, true, false },
        { 1.0, true, false, true },
        { 1.0, false, true, true },
        { 0.0, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + (c.bipolar ? " bipolar" : " unipolar"));
        const auto image = paintKnob (c.value, c.bipolar);

        EXPECT_EQ (showsAccent (trackPixel (image, -1.2f), theme::palette::gold), c.leftLit);
        EXPECT_EQ (showsAccent (trackPixel (image, 1.2f), theme::palette::gold), c.rightLit);
        EXPECT_GT (trackPixel (image, 2.0f).getAlpha(), 0x80) << "the track itself";
    }
}

// The panel's knobs, their radii among the rest, are held to the reference pictures; below the
// panel's sizes only this stays to check.
TEST (LookKnob, TooSmallForABodyShowsOnlyItsTrack)
{
    // Below 11 pixels there is room for no body: at its minimum such a knob shows only the
    // translucent track, no opaque skirt, cap or pointer.
    auto tiny = blankImage (10, 10);
    {
        juce::Graphics g (tiny);
        theme::drawKnob (g, { 0.0f, 0.0f, 10.0f, 10.0f }, -2.4f, -2.4f, 2.4f, theme::palette::gold, false, false);
    }
    EXPECT_GT (mostOpaquePixel (tiny).getAlpha(), 0) << "the track";
    EXPECT_LT (mostOpaquePixel (tiny).getAlpha(), 0xe0);
}
