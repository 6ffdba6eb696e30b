#include "editor/look/Look.h"
#include "editor/look/Skins.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** The skin state is process-wide: every test that changes it puts GRAPHITE back. */
class SkinState : public ::testing::Test
{
protected:
    void TearDown() override { theme::setSkin (0); }
};

float hueDistance (float a, float b)
{
    const auto d = std::abs (a - b);
    return juce::jmin (d, 1.0f - d);
}

constexpr juce::uint32 sampleColours[] = { 0x00000000, 0x40123456, 0xff30343b, 0xff13151a,
                                           0xfff5d418, 0x80ffffff, 0xff000000, 0x01abcdef };
} // namespace

TEST_F (SkinState, GraphiteReturnsEveryColourBitForBit)
{
    theme::setSkin (0);

    for (const auto argb : sampleColours)
    {
        SCOPED_TRACE (juce::String::toHexString ((juce::int64) argb).toStdString());
        EXPECT_EQ (theme::tint (juce::Colour (argb)).getARGB(), argb);
    }
}

TEST_F (SkinState, TintKeepsOnlyBrightnessScaledAndAlpha)
{
    // Three inputs of brightness 128/255 with different hues: the skin replaces hue and saturation.
    const juce::Colour sameBrightness[] = { juce::Colour (0xff808080), juce::Colour (0xff804020),
                                            juce::Colour (0xff208040) };

    for (int index = 1; index < theme::skinCount(); ++index)
    {
        const auto& skin = theme::skinAt (index);
        SCOPED_TRACE (skin.name);
        theme::setSkin (index);

        EXPECT_EQ (theme::tint (juce::Colour (0xff000000)).getARGB(), 0xff000000u) << "black stays black";
        EXPECT_EQ (theme::tint (juce::Colour (0x40808080)).getAlpha(), 0x40) << "alpha is kept";
        EXPECT_EQ (theme::tint (juce::Colour (0x00808080)).getAlpha(), 0x00);

        const auto tinted = theme::tint (sameBrightness[0]);

        for (const auto input : sameBrightness)
            EXPECT_EQ (theme::tint (input).getARGB(), tinted.getARGB());

        const auto expectedBrightness = juce::jmin (1.0f, 128.0f / 255.0f * skin.brightnessScale);
        EXPECT_NEAR (tinted.getBrightness(), expectedBrightness, 1.0f / 255.0f);
        EXPECT_NEAR (tinted.getSaturation(), skin.saturation, 0.02f);
        EXPECT_LT (hueDistance (tinted.getHue(), skin.hue), 0.02f);
        EXPECT_EQ (tinted.getAlpha(), 0xff);
    }
}

TEST_F (SkinState, GoldClipsScaledBrightnessAtFull)
{
    theme::setSkin (theme::skinIndex ("GOLD"));

    // 0.6 x 1.75 = 1.05: capped at full brightness, so the brightest channel is 255.
    const auto bright = theme::tint (juce::Colour (0xff999999));
    EXPECT_EQ (juce::jmax (bright.getRed(), bright.getGreen(), bright.getBlue()), 255);
    EXPECT_EQ (bright.getARGB(), juce::Colour::fromHSV (0.115f, 0.66f, 1.0f, 1.0f).getARGB());

    // 0.5 x 1.75 = 0.875 stays below the cap.
    const auto mid = theme::tint (juce::Colour (0xff7f7f7f));
    EXPECT_NEAR (mid.getBrightness(), 127.0f / 255.0f * 1.75f, 1.0f / 255.0f);
}

TEST_F (SkinState, SetSkinClampsAndCountsOnlyRealChanges)
{
    theme::setSkin (4);

    struct Case
    {
        int requested, selected;
        bool changes;
    };

    const Case cases[] = {
        { -3, 0, true },   // below the table: GRAPHITE
        { 0, 0, false },   // the current one again
        { 99, 10, true },  // above the table: STEEL
        { 10, 10, false }, // clamped onto the current one
        { 11, 10, false },
        { 5, 5, true },
        { -1, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        const auto before = theme::skinGeneration();

        theme::setSkin (c.requested);

        EXPECT_EQ (theme::currentSkin(), c.selected);
        EXPECT_EQ (theme::skinGeneration(), before + (c.changes ? 1 : 0));
        EXPECT_TRUE (theme::skinChosen()) << "every call marks the skin as chosen";
    }
}

TEST (Skins, SkinIndexFindsNamesIgnoringCase)
{
    const std::pair<const char*, int> cases[] = {
        { "dub green", 3 }, { "DUB GREEN", 3 }, { "Graphite", 0 }, { "steel", 10 }, { "oXbLoOd", 7 },
        { "DUBGREEN", -1 }, { "DUB GREEN ", -1 }, { "", -1 }, { "TEAL", -1 },
    };

    for (const auto& [name, index] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (theme::skinIndex (name), index);
    }

    ASSERT_EQ (theme::skinNames().size(), 11);

    for (int i = 0; i < theme::skinCount(); ++i)
        EXPECT_EQ (theme::skinIndex (theme::skinNames()[i]), i);
}

TEST_F (SkinState, LookRetintsMenuAndAlertBackgroundsOnApplySkin)
{
    const auto surface = juce::Colour (0xff15171b);
    const int ids[] = { juce::PopupMenu::backgroundColourId, juce::AlertWindow::backgroundColourId };

    theme::setSkin (0);
    theme::Look look;

    for (const auto id : ids)
        EXPECT_EQ (look.findColour (id).getARGB(), surface.getARGB());

    theme::setSkin (theme::skinIndex ("PETROL"));

    for (const auto id : ids)
        EXPECT_EQ (look.findColour (id).getARGB(), surface.getARGB()) << "nothing changes until applySkin";

    look.applySkin();

    for (const auto id : ids)
    {
        EXPECT_EQ (look.findColour (id).getARGB(), theme::tint (surface).getARGB());
        EXPECT_NE (look.findColour (id).getARGB(), surface.getARGB());
    }

    // A look built under a skin starts tinted, and its other colours are not.
    theme::Look tintedLook;
    EXPECT_EQ (tintedLook.findColour (juce::PopupMenu::backgroundColourId).getARGB(), theme::tint (surface).getARGB());
    EXPECT_EQ (tintedLook.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xff07080au);
}
