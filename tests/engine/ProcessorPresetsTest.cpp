#include "kits/ProcessorTestKit.h"

#include "model/PresetLibrary.h"
#include "model/UserPresetFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const PresetInfo* findFactory (const juce::String& name)
{
    for (const auto& preset : factoryPresets())
        if (preset.name == name)
            return &preset;
    return nullptr;
}

/** The largest sample difference between two stereo blocks (linear). */
float blockDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto x = a.getSample (ch, i), y = b.getSample (ch, i);
            worst = std::isnan (x) != std::isnan (y) ? std::numeric_limits<float>::infinity()
                                                     : std::max (worst, std::abs (x - y));
        }
    return worst;
}

/** One factory preset by its place in the list (the list holds 122). */
class PlayedAndReleased : public testing::TestWithParam<int>
{
};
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
        EXPECT_GT (juce::Decibels::gainToDecibels (peak, -200.0f), -40.0f);
        EXPECT_LE (peak, 1.0f);
    }
}

TEST_P (PlayedAndReleased, SoundsAsRenderedInFullUntilAsleep)
{
    // One key held for a second and released: rendered with silence skipping and in full, the two
    // may differ by 1e-6 (-120 dBFS) at most at any sample, up to two seconds into the instance's
    // sleep (every effect asleep, no slice rendered), which must come within 150 s.
    const auto& presets = factoryPresets();
    ASSERT_LT ((size_t) GetParam(), presets.size());
    const auto& preset = presets[(size_t) GetParam()];
    const double rate = 44100.0;
    const int block = 512;

    ProcessorRig skipping (rate, block), inFull (rate, block);
    inFull.processor.setSilenceSkipping (false);
    for (auto* rig : { &skipping, &inFull })
    {
        rig->processor.applyPreset (preset);
        rig->processor.prepareToPlay (rate, block);
    }

    const auto blocksPerSecond = (int) (rate / block);
    auto worst = 0.0f;
    int asleepSince = -1;
    for (int b = 0; b < 150 * blocksPerSecond && (asleepSince < 0 || b < asleepSince + 2 * blocksPerSecond); ++b)
    {
        std::vector<std::pair<int, juce::MidiMessage>> input;
        if (b == 0)
            input.emplace_back (0, ProcessorRig::on (57, 100));
        if (b == blocksPerSecond)
            input.emplace_back (0, ProcessorRig::off (57));
        const auto before = skipping.processor.silentSliceCount();
        skipping.render (input);
        inFull.render (input);
        worst = std::max (worst, blockDifference (skipping.audio, inFull.audio));
        if (skipping.processor.silentSliceCount() > before)
        {
            if (asleepSince < 0)
                asleepSince = b;
        }
        else
        {
            asleepSince = -1;
        }
    }
    EXPECT_LE (worst, 1.0e-6f);
    EXPECT_GE (asleepSince, 0) << "the instance fell asleep within 150 s";
    EXPECT_EQ (inFull.processor.silentSliceCount(), 0);
}

INSTANTIATE_TEST_SUITE_P (FactoryPresets, PlayedAndReleased, testing::Range (0, 122),
                          [] (const testing::TestParamInfo<int>& row)
                          {
                              const auto& presets = factoryPresets();
                              auto name = (size_t) row.param < presets.size() ? presets[(size_t) row.param].name
                                                                               : juce::String (row.param);
                              return (juce::String (row.param) + "_" + name.retainCharacters (
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"))
                                  .toStdString();
                          });
