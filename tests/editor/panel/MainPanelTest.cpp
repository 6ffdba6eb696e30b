#include "kits/DataFolderTestKit.h"
#include "kits/HeaderTestKit.h"
#include "kits/MessagePump.h"
#include "kits/RepaintCounter.h"

#include "editor/look/DrawingKit.h"
#include "editor/widgets/Knob.h"
#include "editor/panel/MainPanel.h"
#include "editor/widgets/Segmented.h"
#include "editor/look/Skins.h"
#include "editor/widgets/Stepper.h"
#include "editor/widgets/Switch.h"
#include "engine/PlinkwellProcessor.h"
#include "model/ChordTypes.h"
#include "model/FavoritesStore.h"
#include "model/PresetLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <thread>

namespace
{
const juce::String starFilled = juce::String::charToString ((juce::juce_wchar) 0x2605);
const juce::String starHollow = juce::String::charToString ((juce::juce_wchar) 0x2606);

juce::Image paintPanel (MainPanel& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, true);
    return image;
}

class MainPanelTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        switchOffAutomaticUpdateCheck();
        panel = std::make_unique<MainPanel> (processor);
        panel->setBounds (0, 0, 1400, 900);
    }

    void TearDown() override
    {
        panel.reset();
        theme::setSkin (0);
        DataFolderTest::TearDown();
    }

    juce::TextButton& nameButton() { return *panelButtonAt (*panel, { 504, 15, 340, 32 }); }
    juce::TextButton& favouriteButton() { return *panelButtonAt (*panel, { 848, 15, 30, 32 }); }
    juce::TextButton& previousButton() { return *panelButtonAt (*panel, { 470, 15, 30, 32 }); }
    juce::TextButton& nextButton() { return *panelButtonAt (*panel, { 882, 15, 30, 32 }); }

    PlinkwellProcessor processor;
    std::unique_ptr<MainPanel> panel;
};

TEST_F (MainPanelTest, EveryParameterButTheChordAndSequencerOnesHasOneControlInsideACard)
{
    const std::set<int> withoutControl { ParameterIndex::chord, ParameterIndex::rootNote, ParameterIndex::seqOn,
                                         ParameterIndex::seqRate, ParameterIndex::swing, ParameterIndex::seqTrigger };
    const juce::Rectangle<int> cards[] { { 14, 68, 570, 322 }, { 594, 68, 406, 322 }, { 1010, 68, 376, 322 },
                                         { 14, 672, 676, 218 }, { 700, 672, 686, 218 } };
    int knobs = 0, steppers = 0, segmented = 0, switches = 0;

    for (int index = 0; index < parameterCount; ++index)
    {
        SCOPED_TRACE (getParameterSpec (index).id);
        auto* control = panel->controlFor (index);
        ASSERT_EQ (control == nullptr, withoutControl.count (index) == 1);

        if (control == nullptr)
            continue;

        EXPECT_EQ (control->getParentComponent(), panel.get());
        EXPECT_TRUE (control->isVisible());
        const auto bounds = control->getBounds();
        EXPECT_TRUE (std::any_of (std::begin (cards), std::end (cards), [&] (auto card) { return card.contains (bounds); }));

        knobs += dynamic_cast<Knob*> (control) != nullptr;
        steppers += dynamic_cast<Stepper*> (control) != nullptr;
        segmented += dynamic_cast<Segmented*> (control) != nullptr;
        switches += dynamic_cast<Switch*> (control) != nullptr;
    }

    EXPECT_EQ (knobs, 33);
    EXPECT_EQ (steppers, 7);
    EXPECT_EQ (segmented, 8);
    EXPECT_EQ (switches, 1);
}

TEST_F (MainPanelTest, StepsThroughThePresetListAndWrapsAtBothEnds)
{
    const auto& factory = factoryPresets();
    ASSERT_FALSE (factory.empty());
    const auto& first = factory.front();
    const auto& last = factory.back();

    processor.applyPreset (last);
    EXPECT_EQ (nextButton().getButtonText(), ">");
    nextButton().onClick();
    EXPECT_EQ (processor.getPresetKey(), first.key);
    EXPECT_EQ (nameButton().getButtonText(), first.name);

    EXPECT_EQ (previousButton().getButtonText(), "<");
    previousButton().onClick();
    EXPECT_EQ (processor.getPresetKey(), last.key);

    auto& session = panel->getPresetSession();
    processor.applyPreset (factory[5]);
    session.stepPreset (+1);
    EXPECT_EQ (processor.getPresetKey(), factory[6].key);

    // A preset that is gone (or none at all): ">" starts at the top, "<" at the bottom.
    processor.setPresetBaseline ("user:Techno/Gone.pkwpreset", "Gone");
    session.stepPreset (+1);
    EXPECT_EQ (processor.getPresetKey(), first.key);
    processor.setPresetBaseline ({}, "Init");
    session.stepPreset (-1);
    EXPECT_EQ (processor.getPresetKey(), last.key);
}

TEST_F (MainPanelTest, NameGainsTheModifiedMarkWhenTheSoundLeavesThePresetAndLosesItWhenMovedBack)
{
    const auto name = processor.getPresetName();
    EXPECT_EQ (nameButton().getButtonText(), name);
    auto& cutoff = *processor.valueTreeState.getParameter ("cutoff");
    const auto preset = cutoff.getValue();

    const struct
    {
        const char* way;
        std::function<void (float)> move;
    } ways[] {
        { "the editor", [&] (float normalised) { cutoff.setValueNotifyingHost (normalised); } },
        // As a host's automation arrives: on a thread of its own, which must post no message.
        { "a host's automation", [&] (float normalised) { std::thread ([&] { cutoff.setValueNotifyingHost (normalised); }).join(); } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.way);
        way.move (preset < 0.5f ? preset + 0.25f : preset - 0.25f);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return nameButton().getButtonText() == name + " *"; }));

        way.move (preset);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return nameButton().getButtonText() == name; }));
    }
}

TEST_F (MainPanelTest, StarAddsAndRemovesTheCurrentPresetFromTheFavouritesFile)
{
    const auto key = processor.getPresetKey();
    ASSERT_TRUE (key.startsWith ("factory:"));
    EXPECT_EQ (favouriteButton().getButtonText(), starHollow);

    favouriteButton().onClick();
    EXPECT_TRUE (loadFavorites().contains (key));
    EXPECT_EQ (favouriteButton().getButtonText(), starFilled);
    EXPECT_TRUE (favouriteButton().getToggleState());

    favouriteButton().onClick();
    EXPECT_FALSE (loadFavorites().contains (key));
    EXPECT_EQ (favouriteButton().getButtonText(), starHollow);
    EXPECT_FALSE (favouriteButton().getToggleState());

    // Without a preset the star only refreshes.
    processor.setPresetBaseline ({}, "Init");
    panel->getPresetSession().refreshCurrentPreset();
    favouriteButton().onClick();
    EXPECT_TRUE (loadFavorites().isEmpty());
    EXPECT_EQ (favouriteButton().getButtonText(), starHollow);
}

TEST_F (MainPanelTest, BackgroundKeyFollowsTheChordFamilyAndTheSource)
{
    const auto& chords = chordTypes();
    const auto keyFor = [&] (int chord, int source) {
        processor.setParameterValue (ParameterIndex::chord, (float) chord);
        processor.setParameterValue (ParameterIndex::source, (float) source);
        return panel->backgroundKey();
    };

    int sameFamily = -1, otherFamily = -1;
    for (int i = 1; i < chordTypeCount; ++i)
    {
        if (chords[(size_t) i].family == chords[0].family && sameFamily < 0)
            sameFamily = i;
        if (chords[(size_t) i].family != chords[0].family && otherFamily < 0)
            otherFamily = i;
    }

    ASSERT_GE (sameFamily, 0);
    ASSERT_GE (otherFamily, 0);
    EXPECT_EQ (keyFor (0, 0), keyFor (sameFamily, 0));
    EXPECT_NE (keyFor (0, 0), keyFor (otherFamily, 0));
    EXPECT_NE (keyFor (0, 0), keyFor (0, 4));
    EXPECT_EQ (keyFor (otherFamily, 3), (int) chords[(size_t) otherFamily].family * 16 + 3);
}

TEST_F (MainPanelTest, ChordCardTakesTheFamilyColourOfTheChosenChord)
{
    // The lit LED beside the card's title, sampled just below and right of its centre.
    const auto ledHue = [&] (int chord) {
        processor.setParameterValue (ParameterIndex::chord, (float) chord);
        panel->pollChordAndSource();
        return paintPanel (*panel).getPixelAt (41, 85).getHue();
    };

    for (int chord : { 0, 20, 41 })
    {
        SCOPED_TRACE (chord);
        const auto expected = familyColour (chordTypes()[(size_t) chord].family).getHue();
        const auto hue = ledHue (chord);
        EXPECT_LT (std::min (std::abs (hue - expected), 1.0f - std::abs (hue - expected)), 0.04f);
    }
}

TEST_F (MainPanelTest, SkinChosenAnywhereReachesEveryOpenPanelAtOnce)
{
    // A second editor of another instance stays open; a third one closes before the choice.
    PlinkwellProcessor otherInstance;
    MainPanel otherPanel (otherInstance);
    otherPanel.setBounds (0, 0, 1400, 900);
    {
        PlinkwellProcessor closedInstance;
        MainPanel closedPanel (closedInstance);
    }

    // A bare stretch of the background between the cards and the sequencer.
    const auto skinHue = theme::skinAt (3).hue;
    const auto before = paintPanel (*panel).getPixelAt (700, 394);
    EXPECT_GT (std::abs (before.getHue() - skinHue), 0.15f);

    theme::setSkin (theme::skinIndex ("DUB GREEN"));

    for (auto* open : { panel.get(), &otherPanel })
    {
        EXPECT_EQ (open->getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId),
                   theme::tint (juce::Colour (0xff15171b)));

        const auto after = paintPanel (*open).getPixelAt (700, 394);
        EXPECT_GT (after.getSaturation(), before.getSaturation());
        EXPECT_NEAR (after.getHue(), skinHue, 0.05f);
    }
}

TEST_F (MainPanelTest, OneTimerRefreshesEachViewWhenItsFeedbackMovesAndNothingWhileIdle)
{
    enum View { display, sequencer, meter, viewCount };
    std::array<RepaintCounter*, viewCount> counters {};

    for (auto* child : panel->getChildren())
    {
        const auto view = dynamic_cast<ChordDisplay*> (child) != nullptr    ? display
                          : dynamic_cast<SequencerView*> (child) != nullptr ? sequencer
                          : dynamic_cast<Meter*> (child) != nullptr         ? meter
                                                                            : viewCount;

        if (view != viewCount)
        {
            counters[(size_t) view] = new RepaintCounter();
            child->setCachedComponentImage (counters[(size_t) view]); // the view owns it from here
        }
    }

    for (auto* counter : counters)
        ASSERT_NE (counter, nullptr);

    const auto resetCounts = [&] { for (auto* counter : counters) counter->repaints = 0; };

    // Long enough for the first ticks and the header's first polls to take in the start.
    pumpMessages (300);
    resetCounts();
    pumpMessages (300);

    for (int v = 0; v < viewCount; ++v)
        EXPECT_EQ (counters[(size_t) v]->repaints, 0) << "view " << v << " repainted while nothing moved";

    struct Case
    {
        const char* what;
        std::function<void (EngineFeedback&)> publish;
        View view;
    };

    // The meter's fall goes on repainting after its peak, so it comes last.
    const Case cases[] = {
        { "a new chord", [] (EngineFeedback& f) { f.currentChord.update ([] (ChordFeedback& c) { c.notes = { 45, 48, -1, -1, -1, -1, -1, -1 }; c.noteCount = 2; ++c.changeCount; }); }, display },
        { "a sequencer step", [] (EngineFeedback& f) { f.playheads.update ([] (PlayheadFeedback& p) { p.running = true; ++p.stepCount; }); }, sequencer },
        { "a peak", [] (EngineFeedback& f) { f.peakLevel = 1.0f; }, meter },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        resetCounts();
        c.publish (processor.feedback);
        pumpMessages (200);

        for (int v = 0; v < viewCount; ++v)
        {
            SCOPED_TRACE (v);
            if (v == c.view)
                EXPECT_GE (counters[(size_t) v]->repaints, 1);
            else
                EXPECT_EQ (counters[(size_t) v]->repaints, 0);
        }
    }
}

/** Needs a process in which no panel has chosen a skin yet: CTest runs every test in its own. */
TEST (MainPanelFirstInProcess, TakesTheStoredSkinIgnoringCaseAndBlanks)
{
    ASSERT_FALSE (theme::skinChosen()) << "run through CTest, which gives every test a fresh process";
    saveSettings ({ { SettingsKey::skin, "  dub green " }, { SettingsKey::autoUpdateCheck, "0" } });

    PlinkwellProcessor processor;
    MainPanel panel (processor);
    EXPECT_EQ (theme::currentSkin(), 3);
    settingsFile().deleteFile();
    theme::setSkin (0);
}

TEST (MainPanelFirstInProcess, FallsBackToGraphiteForAnUnknownSkin)
{
    ASSERT_FALSE (theme::skinChosen()) << "run through CTest, which gives every test a fresh process";
    saveSettings ({ { SettingsKey::skin, "CHARTREUSE" }, { SettingsKey::autoUpdateCheck, "0" } });

    PlinkwellProcessor processor;
    MainPanel panel (processor);
    EXPECT_EQ (theme::currentSkin(), 0);
    EXPECT_TRUE (theme::skinChosen());
    settingsFile().deleteFile();
}
} // namespace
