#include "ProcessorTestKit.h"

#include "model/PresetLibrary.h"
#include "model/UserPresetFile.h"

namespace
{
const PresetInfo* findFactory (const juce::String& name)
{
    for (const auto& preset : factoryPresets())
        if (preset.name == name)
            return &preset;
    return nullptr;
}
} // namespace

TEST (ProcessorPresets, OpensOnGoldenRipple)
{
    PlinkwellProcessor p;
    const auto* golden = findFactory ("Golden Ripple");
    ASSERT_NE (golden, nullptr);

    EXPECT_EQ (p.getPresetName(), "Golden Ripple");
    EXPECT_EQ (p.getPresetKey(), "factory:Golden Ripple");
    EXPECT_FLOAT_EQ (p.getParameterValue (ParameterIndex::source), 3.0f) << "KEYS";
    EXPECT_FLOAT_EQ (p.getParameterValue (ParameterIndex::cutoff), 1497.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue (ParameterIndex::spaceDecay), 6.3f);
    EXPECT_TRUE (patternsEqual (p.getPattern(), golden->pattern));
    EXPECT_FALSE (p.isPresetModified());
}

// The rows share one processor and build on each other. From the opening cutoff of 1497, 1514 lies
// within the tolerance and 1516 outside it; the third row puts cutoff back so that the fat rows
// show the effect of fat alone.
TEST (ProcessorPresets, ModifiedTestUsesATenthOfAPercentOfTheRange)
{
    PlinkwellProcessor p;
    const auto base = p.getParameterValue (ParameterIndex::cutoff);

    const struct
    {
        int index;
        float value;
        bool modified;
    } cases[] = {
        { ParameterIndex::cutoff, base + 17.0f, false }, // 0.1 % of 17970 Hz is 17.97
        { ParameterIndex::cutoff, base + 19.0f, true },
        { ParameterIndex::cutoff, base, false },
        { ParameterIndex::fat, 1.0f, true },             // range 1: any change counts
        { ParameterIndex::fat, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        p.setParameterValue (c.index, c.value);
        EXPECT_EQ (p.isPresetModified(), c.modified) << getParameterSpec (c.index).id << " " << c.value;
    }
}

TEST (ProcessorPresets, PatternEditsCountEvenBeyondALanesLength)
{
    PlinkwellProcessor p;
    auto pattern = p.getPattern();
    const auto len = pattern.lanes[LaneIndex::velocity].len;
    // Makes sure that step 31 lies past the velocity lane's length; with a full 32-step lane the
    // edit would be an ordinary one.
    ASSERT_LT (len, 32);
    setLaneStep (pattern, LaneIndex::velocity, 31, 3.0f);
    p.setPattern (pattern);
    EXPECT_TRUE (p.isPresetModified());
}

TEST (ProcessorPresets, ApplyingAPresetSetsEverythingAsGesturesAndTakesItAsBaseline)
{
    PlinkwellProcessor p;
    const auto* preset = findFactory ("Humming Glacier");
    ASSERT_NE (preset, nullptr);
    p.applyPreset (*preset);

    for (int i = 0; i < parameterCount; ++i)
        EXPECT_NEAR (p.getParameterValue (i), preset->values[(size_t) i], 1e-4f) << getParameterSpec (i).id;

    EXPECT_EQ (p.getPresetName(), "Humming Glacier");
    EXPECT_EQ (p.getPresetKey(), "factory:Humming Glacier");
    EXPECT_TRUE (patternsEqual (p.getPattern(), preset->pattern));
    EXPECT_FALSE (p.isPresetModified());
}

TEST (ProcessorPresets, UserPresetWhoseFileHasGoneChangesNothing)
{
    PlinkwellProcessor p;
    const auto values = p.getAllParameterValues();
    PresetInfo gone;
    gone.isFactory = false;
    gone.name = "Gone";
    gone.key = "user:Techno/Gone.pkwpreset";
    // Nothing in the test writes this file, so the load has to fail and leave the opening preset
    // in place.
    gone.file = presetsFolder().getChildFile ("Techno/Gone.pkwpreset");
    p.applyPreset (gone);

    EXPECT_EQ (p.getAllParameterValues(), values);
    EXPECT_EQ (p.getPresetName(), "Golden Ripple");
}

TEST (ProcessorPresets, SavedUserPresetBecomesTheBaseline)
{
    PlinkwellProcessor p;
    p.setParameterValue (ParameterIndex::cutoff, 3000.0f);
    ASSERT_TRUE (p.isPresetModified());

    const auto values = p.getAllParameterValues();
    const auto path = saveUserPreset ("Night Drive", "Techno", values.data(), p.getPattern());
    ASSERT_TRUE (path.isNotEmpty());
    // Only a key and a name are passed: the sound as it stands becomes the reference. The call
    // therefore comes after the edit, and the cutoff of 3000 stops counting as a modification.
    p.setPresetBaseline ("user:Techno/Night Drive.pkwpreset", "Night Drive");
    EXPECT_FALSE (p.isPresetModified());

    PlinkwellProcessor other;
    for (const auto& preset : listPresets())
    {
        if (preset.key == "user:Techno/Night Drive.pkwpreset")
        {
            other.applyPreset (preset);
            break;
        }
    }
    EXPECT_EQ (other.getPresetName(), "Night Drive");
    EXPECT_FLOAT_EQ (other.getParameterValue (ParameterIndex::cutoff), 3000.0f);
}

TEST (ProcessorPresets, PatternHandedOverTwicePlaysTheNewer)
{
    ProcessorRig rig;
    rig.set (ParameterIndex::seqOn, 1.0f);
    rig.set (ParameterIndex::seqTrigger, 1.0f);
    rig.set (ParameterIndex::human, 0.0f);

    auto silent = makeDefaultPattern();
    auto everyStep = makeDefaultPattern();
    setLane (everyStep, LaneIndex::steps, 16, 1.0f);
    // No block is rendered between the two calls, so the second pattern has to replace one that
    // has not been played yet.
    rig.processor.setPattern (silent);
    rig.processor.setPattern (everyStep);

    const auto out = rig.render ({ { 0, ProcessorRig::on (60) } });
    EXPECT_FALSE (ProcessorRig::notesOf (out, true).empty());
}

TEST (FactoryPresets, EveryOneRendersFiniteAudibleSoundForAHeldKey)
{
    for (const auto& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        ProcessorRig rig (48000.0, 512);
        rig.processor.applyPreset (preset);
        rig.processor.prepareToPlay (48000.0, 512);
        rig.render ({ { 0, ProcessorRig::on (57, 100) } });
        auto peak = 0.0f;
        bool finite = true;
        for (int b = 0; b < 282; ++b) // three seconds: long attacks and sparse patterns have played
        {
            rig.render();
            finite = finite && rig.blockFinite();
            peak = std::max (peak, rig.blockPeak());
        }
        EXPECT_TRUE (finite);
        // A peak of 0 maps to the -200 dB floor and fails; -40 dB is a linear peak of 0.01.
        EXPECT_GT (juce::Decibels::gainToDecibels (peak, -200.0f), -40.0f);
        EXPECT_LE (peak, 1.0f);
    }
}
