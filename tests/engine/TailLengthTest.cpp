#include "kits/ProcessorTestKit.h"

#include <cmath>
#include <limits>

namespace
{
using P = ParameterIndex::Index;
using Settings = std::vector<std::pair<int, float>>;

constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int testKey = 57;
constexpr int testVelocity = 127;
constexpr double heldSeconds = 1.0;

/** The opening sound's values, or the parameter defaults, with some settings changed. */
ParameterValues valuesWith (bool openingSound, const Settings& settings)
{
    auto values = defaultParameterValues();

    if (openingSound)
    {
        PlinkwellProcessor probe; // opens on Golden Ripple
        values = probe.getAllParameterValues();
    }

    for (const auto& [index, value] : settings)
        values[(size_t) index] = value;

    values[P::seqOn] = 0.0f; // a played key sounds one chord, not the opening pattern
    return values;
}

/** Plays the test chord for a second through processBlock and releases it; returns the held peak (linear). */
float playHeldChord (ProcessorRig& rig)
{
    rig.render ({ { 0, ProcessorRig::on (testKey, testVelocity) } });
    auto peak = rig.blockPeak();
    peak = std::max (peak, rig.renderFor (heldSeconds));
    rig.render ({ { 0, ProcessorRig::off (testKey) } });
    return peak;
}

struct ReleasedChord
{
    double reported = 0.0;      // seconds, as the host reads it
    double lastAudible = 0.0;   // seconds after release of the last block above -90 dB re full scale
    double finalLevelDb = 0.0;  // the last rendered block, dB re full scale
};

/** Full scale is the chord's own held peak through the dry path alone (sends off, volume 0 dB):
    the tail is measured from there down by 90 dB, in blocks of 512 samples at 48 kHz, for the
    given time after release or, when that is negative, until 2 s past the reported tail. */
ReleasedChord renderReleasedChord (const ParameterValues& values, double renderSeconds = -1.0)
{
    auto dry = values;
    dry[P::echoSend] = 0.0f;
    dry[P::spaceSend] = 0.0f;
    dry[P::volume] = 0.0f;
    ProcessorRig reference (rate, block);
    reference.processor.setAllParameterValues (dry);
    reference.processor.prepareToPlay (rate, block);
    const auto fullScale = playHeldChord (reference);

    ProcessorRig rig (rate, block);
    rig.processor.setAllParameterValues (values);
    rig.processor.prepareToPlay (rate, block);
    playHeldChord (rig);

    ReleasedChord result;
    result.reported = rig.processor.getTailLengthSeconds();
    const auto silence = fullScale * std::pow (10.0f, -90.0f / 20.0f);
    const auto seconds = renderSeconds >= 0.0 ? renderSeconds : result.reported + 2.0;
    const auto blocks = std::isfinite (seconds) ? (int) std::ceil (seconds * rate / block) : 0;

    for (int b = 1; b <= blocks; ++b)
    {
        rig.render();
        const auto peak = rig.blockPeak();
        if (peak > silence)
            result.lastAudible = b * block / rate;
        result.finalLevelDb = juce::Decibels::gainToDecibels (peak / fullScale, -300.0f);
    }

    return result;
}

struct TailRow
{
    const char* name;
    bool openingSound;
    Settings settings;
};

void PrintTo (const TailRow& row, std::ostream* os)
{
    *os << row.name;
}

class ReleasedChordTail : public ::testing::TestWithParam<TailRow> {};
} // namespace

// A host that stops after the reported tail cuts nothing above -90 dBFS, and does not wait
// needlessly long: the reported tail is at most a quarter longer than the sound.
TEST_P (ReleasedChordTail, FallsSilentBeforeTheReportedTailEndsAndNotLongBefore)
{
    const auto& row = GetParam();
    const auto chord = renderReleasedChord (valuesWith (row.openingSound, row.settings));
    ASSERT_TRUE (std::isfinite (chord.reported));
    EXPECT_GT (chord.lastAudible, 1.0) << "the chord must ring on for the measure to mean anything";
    EXPECT_LT (chord.lastAudible, chord.reported) << "seconds";
    EXPECT_LE (chord.reported, 1.25 * chord.lastAudible) << "seconds";
    EXPECT_EQ (chord.reported, std::ceil (chord.reported)) << "whole seconds";
}

INSTANTIATE_TEST_SUITE_P (Settings, ReleasedChordTail,
    ::testing::Values (
        TailRow { "OpeningSound", true, {} },
        TailRow { "Release10s", false, { { P::release, 10000.0f } } },
        TailRow { "SpaceDecay30s", false, { { P::spaceDecay, 30.0f } } },
        TailRow { "EchoFeedback90", false, { { P::echoFeedback, 90.0f } } },
        TailRow { "AbyssDecay30s", false, { { P::spaceMode, 5.0f }, { P::spaceDecay, 30.0f } } },
        TailRow { "ShimmerDecay30s", false, { { P::spaceMode, 4.0f }, { P::spaceDecay, 30.0f } } },
        TailRow { "Volume12dBDecay20s", false, { { P::volume, 12.0f }, { P::spaceDecay, 20.0f } } }),
    [] (const ::testing::TestParamInfo<TailRow>& row) { return std::string (row.param.name); });

TEST (TailLength, AnEchoThatHoldsItselfReportsAnInfiniteTail)
{
    struct Row
    {
        float feedback;   // percent
        int headsChoice;  // 0: head 1 alone, 6: all three
        bool infinite;
    };
    const Row rows[] = {
        { 110.0f, 0, true },
        { 100.0f, 0, true },
        { 95.0f, 0, false }, // long, but the repeats still fall
        { 45.0f, 6, false },
        { 90.0f, 6, true },  // three heads in step lift the loop above unity
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.feedback) + " % feedback, heads choice " + juce::String (row.headsChoice));
        auto values = defaultParameterValues();
        values[P::echoFeedback] = row.feedback;
        values[P::echoHeads] = (float) row.headsChoice;
        values[P::echoWow] = 0.0f;
        const auto tail = reportedTailSeconds (makeTailSettings (values, 120.0, rate));
        EXPECT_EQ (std::isinf (tail), row.infinite) << tail << " s";
    }
}

// The infinite case through processBlock: the repeats are still loud half a minute after release.
TEST (TailLength, EveryFactoryPresetComesToAnEnd)
{
    // A preset whose echo holds itself would ring on after every release, and hosts would keep
    // rendering it for ever.
    ProcessorRig rig (48000.0, 512);

    for (const auto& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        rig.processor.applyPreset (preset);
        EXPECT_TRUE (std::isfinite (rig.processor.getTailLengthSeconds()));
    }
}

TEST (TailLength, FeedbackAboveFullHoldsTheRepeatsUp)
{
    const auto values = valuesWith (false, { { P::echoFeedback, 110.0f } });
    const auto chord = renderReleasedChord (values, 30.0);
    EXPECT_TRUE (std::isinf (chord.reported));
    EXPECT_GT (chord.finalLevelDb, -40.0) << "dB re full scale";
}

TEST (TailLength, LongerSettingsLengthenTheTail)
{
    struct Row
    {
        const char* name;
        int index;
        float shorter, longer;
    };
    // From a base that rings past 8 s, so that every change shows in the unrounded tail.
    const Row rows[] = {
        { "release", P::release, 350.0f, 10000.0f },
        { "space decay", P::spaceDecay, 12.0f, 20.0f },
        { "space send", P::spaceSend, 30.0f, 80.0f },
        { "echo feedback", P::echoFeedback, 45.0f, 80.0f },
        { "echo send", P::echoSend, 30.0f, 100.0f },
        { "echo time", P::echoTime, 3.0f, 7.0f },
        { "sustain", P::sustain, 35.0f, 100.0f },
        { "volume", P::volume, 0.0f, 12.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto values = defaultParameterValues();
        values[P::spaceDecay] = 12.0f;
        values[(size_t) row.index] = row.shorter;
        const auto shorter = soundingTailSeconds (makeTailSettings (values, 120.0, rate));
        values[(size_t) row.index] = row.longer;
        const auto longer = soundingTailSeconds (makeTailSettings (values, 120.0, rate));
        EXPECT_GT (longer, shorter + 0.1) << "seconds";
    }
}

namespace
{
struct TempoPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }

    double bpm = 120.0;
};

/** Counts the host notices that something about the processor changed. */
struct ChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
    int changes = 0;
};
} // namespace

// The echo's repeats are beats long, so a slower host tempo rings longer.
TEST (TailLength, FollowsTheHostTempoOfTheLastBlock)
{
    ProcessorRig rig (rate, block);
    rig.set (P::echoFeedback, 85.0f);
    TempoPlayHead playHead;
    rig.processor.setPlayHead (&playHead);

    rig.render();
    const auto at120 = rig.processor.getTailLengthSeconds();
    playHead.bpm = 60.0;
    rig.render();
    const auto at60 = rig.processor.getTailLengthSeconds();
    rig.processor.setPlayHead (nullptr);

    EXPECT_GT (at120, 8.0);
    EXPECT_GT (at60, 1.5 * at120) << "seconds";
}

TEST (TailLength, TheHostHearsOfEveryChangeThatMovesTheTailAndOfNoOther)
{
    PlinkwellProcessor p;
    ChangeCounter counter;
    p.addListener (&counter);

    struct Step
    {
        int index;
        float value;
        bool moves;
    };
    const Step steps[] = {
        { P::release, 10000.0f, true },
        { P::chord, 5.0f, false },      // no bearing on the tail
        { P::release, 9990.0f, false }, // the same whole seconds
        { P::spaceDecay, 30.0f, true },
        { P::spaceDecay, 3.0f, true },
        { P::release, 350.0f, true },   // back to 8 s
        { P::echoFeedback, 110.0f, true },
        { P::echoFeedback, 105.0f, false },
    };

    auto expected = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (getParameterSpec (step.index).id) + " = " + juce::String (step.value));
        const auto before = p.getTailLengthSeconds();
        p.setParameterValue (step.index, step.value);
        EXPECT_EQ (p.getTailLengthSeconds() != before, step.moves);
        expected += step.moves ? 1 : 0;
        EXPECT_EQ (counter.changes, expected);
    }

    p.removeListener (&counter);
}
