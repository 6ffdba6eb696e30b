#include "kits/ProcessorTestKit.h"

#include <limits>

namespace
{
/** A host transport of our own: tempo, play state and beat position, advanced per block. */
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reportsPosition)
            return {};

        PositionInfo info;
        if (reportsTempo)
            info.setBpm (bpm);
        info.setIsPlaying (playing);
        if (reportsBeat)
            info.setPpqPosition (beat);
        return info;
    }

    void advance (int samples, double sampleRate)
    {
        if (playing)
            beat += samples * bpm / 60.0 / sampleRate;
    }

    bool reportsPosition = true, reportsTempo = true, reportsBeat = true, playing = false;
    double bpm = 120.0, beat = 0.0;
};

Pattern everyStepPattern (float lengthSteps = 0.5f)
{
    auto p = makeDefaultPattern();
    setLane (p, LaneIndex::steps, 16, 1.0f);
    setLane (p, LaneIndex::length, 16, lengthSteps);
    return p;
}

struct Sequencer : ::testing::Test
{
    void SetUp() override
    {
        rig.set (ParameterIndex::human, 0.0f);
        rig.set (ParameterIndex::seqOn, 1.0f);
        rig.set (ParameterIndex::seqRate, 2.0f); // 1/16
        rig.processor.setPattern (everyStepPattern());
    }

    /** Renders blocks, moving the play head on, and returns the absolute sample of every note-on of `note`. */
    std::vector<long> noteOnTimes (int blocks, int note, std::vector<std::pair<int, juce::MidiMessage>> firstBlock = {})
    {
        std::vector<long> times;
        for (int b = 0; b < blocks; ++b)
        {
            const auto out = rig.render (b == 0 ? firstBlock : std::vector<std::pair<int, juce::MidiMessage>> {});
            head.advance (rig.blockSize, rig.sampleRate);
            for (const auto& e : out)
                if (e.message.isNoteOn() && e.message.getNoteNumber() == note)
                    times.push_back ((long) e.blockIndex * rig.blockSize + e.sample - origin);
        }
        return times;
    }

    ProcessorRig rig;
    FakePlayHead head;
    long origin = 0;
};
} // namespace

TEST_F (Sequencer, FreeClockPlacesSixteenthsAndSwing)
{
    const struct
    {
        float swing;
        std::vector<long> expected;
    } cases[] = {
        { 0.0f, { 0, 6000, 12000, 18000, 24000 } },   // 1/16 at 120 BPM, 48 kHz
        { 100.0f, { 0, 9000, 12000, 21000, 24000 } }, // odd steps half a step late
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.swing);
        ProcessorRig fresh;
        fresh.set (ParameterIndex::human, 0.0f);
        fresh.set (ParameterIndex::seqOn, 1.0f);
        fresh.set (ParameterIndex::swing, c.swing);
        fresh.processor.setPattern (everyStepPattern());

        std::vector<long> times;
        for (int b = 0; b < 56; ++b)
        {
            const auto out = fresh.render (b == 0 ? std::vector<std::pair<int, juce::MidiMessage>> { { 0, ProcessorRig::on (60) } }
                                                  : std::vector<std::pair<int, juce::MidiMessage>> {});
            for (const auto& e : out)
                if (e.message.isNoteOn() && e.message.getNoteNumber() == 60)
                    times.push_back ((long) e.blockIndex * 512 + e.sample);
        }
        EXPECT_EQ (times, c.expected);
    }
}

TEST_F (Sequencer, KeyStartsTheStepsAndReleaseStopsThemInKeysMode)
{
    auto out = rig.render ({ { 100, ProcessorRig::on (62) } });
    EXPECT_EQ (ProcessorRig::notesOf (out, true), (std::vector<int> { 62, 65, 69, 72, 76 })) << "step 0 at the key";
    EXPECT_TRUE (rig.processor.feedback.playheads.read().running);
    EXPECT_EQ (rig.processor.feedback.playheads.read().stepCount, 1);

    rig.render ({ { 10, ProcessorRig::off (62) } });
    EXPECT_FALSE (rig.processor.feedback.playheads.read().running);
    std::vector<ProcessorRig::Event> later;
    rig.renderFor (0.5, &later);
    EXPECT_TRUE (ProcessorRig::notesOf (later, true).empty());
}

TEST_F (Sequencer, LatchKeepsRunningAfterReleaseUntilSwitchedOff)
{
    rig.set (ParameterIndex::seqTrigger, 1.0f);
    rig.render ({ { 0, ProcessorRig::on (60) }, { 50, ProcessorRig::off (60) } });

    std::vector<ProcessorRig::Event> later;
    rig.renderFor (0.5, &later);
    EXPECT_EQ (ProcessorRig::notesOf (later, true).size(), 5u * 4u) << "four steps of the latched chord in 0.5 s";

    rig.set (ParameterIndex::seqOn, 0.0f);
    rig.render();
    EXPECT_FALSE (rig.processor.feedback.playheads.read().running);
}

TEST_F (Sequencer, StepLengthReleasesTheChord)
{
    rig.set (ParameterIndex::seqTrigger, 1.0f);
    rig.processor.setPattern (everyStepPattern (0.5f)); // half a sixteenth: 3000 samples
    std::vector<ProcessorRig::Event> events;
    auto first = rig.render ({ { 0, ProcessorRig::on (60) } });
    events.insert (events.end(), first.begin(), first.end());
    rig.renderFor (0.1, &events);

    long offAt = -1;
    for (const auto& e : events)
        if (e.message.isNoteOff() && e.message.getNoteNumber() == 60 && offAt < 0)
            offAt = (long) e.blockIndex * 512 + e.sample;
    EXPECT_NEAR ((double) offAt, 3000.0, 1.0) << "the gate is truncated to whole samples";
}

TEST_F (Sequencer, TransportModeFollowsTheHostsStartAndStop)
{
    rig.set (ParameterIndex::seqTrigger, 2.0f);
    rig.set (ParameterIndex::rootNote, 48.0f);
    rig.processor.setPlayHead (&head);

    EXPECT_TRUE (noteOnTimes (10, 48).empty()) << "stopped host, no key: silent";

    head.playing = true;
    head.beat = 4.0; // on a step: it fires at once
    origin = rig.blocksRendered * 512L;
    const auto times = noteOnTimes (24, 48);
    ASSERT_GE (times.size(), 2u);
    EXPECT_EQ (times[0], 0);
    EXPECT_EQ (times[1], 6000);

    head.playing = false;
    rig.render();
    EXPECT_FALSE (rig.processor.feedback.playheads.read().running);
    rig.processor.setPlayHead (nullptr);
}

TEST_F (Sequencer, KeyJustAfterAStepBoundaryStillPlaysThatStep)
{
    rig.processor.setPlayHead (&head);
    head.playing = true;
    head.beat = 1.0 + 0.02 * 2.0; // 20 ms past the step at beat 1 (120 BPM: 2 beats a second)

    const auto out = rig.render ({ { 0, ProcessorRig::on (60) } });
    ASSERT_FALSE (out.empty());
    EXPECT_EQ (out.front().sample, 0) << "the late key plays the step at once";

    // The next step (beat 1.25) lies 0.21 beats later: 5040 samples.
    head.advance (512, 48000.0);
    origin = 0;
    const auto times = noteOnTimes (12, 60);
    ASSERT_FALSE (times.empty());
    EXPECT_EQ (times.front(), 5040);
    rig.processor.setPlayHead (nullptr);
}

TEST_F (Sequencer, HostLoopBackResyncsToTheLoopStart)
{
    rig.set (ParameterIndex::seqTrigger, 2.0f);
    rig.processor.setPlayHead (&head);
    head.playing = true;
    head.beat = 7.9;
    noteOnTimes (4, 57);

    head.beat = 0.0; // the host loops back
    origin = rig.blocksRendered * 512L;
    const auto times = noteOnTimes (1, 57);
    ASSERT_EQ (times.size(), 1u);
    EXPECT_EQ (times[0], 0) << "the step at beat 0 fires at the slice start";
    EXPECT_EQ (rig.processor.feedback.playheads.read().laneSteps[0], 0);
    rig.processor.setPlayHead (nullptr);
}

TEST_F (Sequencer, TempoChangesMoveTheSteps)
{
    rig.set (ParameterIndex::seqTrigger, 2.0f);
    rig.processor.setPlayHead (&head);

    const struct
    {
        double reported, effective;
    } cases[] = { { 60.0, 60.0 }, { 240.0, 240.0 }, { 10.0, 20.0 }, { 5000.0, 999.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reported);
        head.playing = false;
        rig.render();
        head.playing = true;
        head.bpm = c.reported;
        head.beat = 0.0;
        origin = rig.blocksRendered * 512L;

        // The play head moves at the reported tempo; compare with the clamped one only in range.
        const auto times = noteOnTimes (c.effective < 30.0 ? 1 : 60, 57);
        ASSERT_FALSE (times.empty());
        EXPECT_EQ (times[0], 0);
        if (times.size() > 1 && c.reported == c.effective)
        {
            EXPECT_NEAR ((double) times[1], 0.25 * 60.0 / c.effective * 48000.0, 1.0);
        }
    }
    rig.processor.setPlayHead (nullptr);
}

TEST_F (Sequencer, ChanceIsRepeatableAndZeroNeverFires)
{
    auto countFired = [] (float chance)
    {
        ProcessorRig r;
        r.set (ParameterIndex::seqOn, 1.0f);
        r.set (ParameterIndex::seqTrigger, 1.0f);
        auto p = everyStepPattern();
        setLane (p, LaneIndex::chance, 16, chance);
        r.processor.setPattern (p);
        std::vector<ProcessorRig::Event> events;
        auto first = r.render ({ { 0, ProcessorRig::on (60) } });
        events.insert (events.end(), first.begin(), first.end());
        r.renderFor (4.0, &events); // 33 steps
        std::vector<long> starts;
        for (const auto& e : events)
            if (e.message.isNoteOn() && e.message.getNoteNumber() == 60)
                starts.push_back ((long) e.blockIndex * 512 + e.sample);
        EXPECT_GE (r.processor.feedback.playheads.read().stepCount, 32) << "suppressed steps still count";
        return starts;
    };

    EXPECT_TRUE (countFired (0.0f).empty());
    EXPECT_EQ (countFired (100.0f).size(), 33u);
    const auto half = countFired (50.0f);
    EXPECT_GT (half.size(), 8u);
    EXPECT_LT (half.size(), 25u);
    EXPECT_EQ (countFired (50.0f), half) << "the chance generator starts from the same seed";
}

TEST_F (Sequencer, PolymetricLanesRealignAfterTheirCommonLength)
{
    auto p = everyStepPattern();
    p.lanes[LaneIndex::steps].len = 16;
    p.lanes[LaneIndex::cutoff].len = 3;
    rig.set (ParameterIndex::seqTrigger, 1.0f);
    rig.set (ParameterIndex::seqRate, 0.0f); // 1/32: 3000 samples
    rig.processor.setPattern (p);
    rig.render ({ { 0, ProcessorRig::on (60) } });

    while (rig.processor.feedback.playheads.read().stepCount < 48)
        rig.render();
    // 48 steps fired (0..47): the next one, 48, has not; the last published is step 47.
    EXPECT_EQ (rig.processor.feedback.playheads.read().laneSteps[LaneIndex::steps], 47 % 16);
    EXPECT_EQ (rig.processor.feedback.playheads.read().laneSteps[LaneIndex::cutoff], 47 % 3);
}

TEST_F (Sequencer, NonsenseFromThePlayHeadKeepsASaneClock)
{
    rig.set (ParameterIndex::seqTrigger, 1.0f);
    rig.processor.setPlayHead (&head);
    rig.render ({ { 0, ProcessorRig::on (60) } });

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* what;
        bool position, tempo, beat, playing;
        double bpm, ppq;
    } cases[] = {
        { "NaN tempo", true, true, true, true, nan, 3.0 },
        { "tempo 0", true, true, true, true, 0.0, 3.0 },
        { "infinite tempo", true, true, true, true, inf, 3.0 },
        { "negative beat", true, true, true, true, 120.0, -1.0e6 },
        { "huge beat", true, true, true, true, 120.0, 1.0e300 },
        { "NaN beat", true, true, true, true, 120.0, nan },
        { "playing without a beat", true, true, false, true, 120.0, 0.0 },
        { "no position", false, true, true, true, 120.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        head.reportsPosition = c.position;
        head.reportsTempo = c.tempo;
        head.reportsBeat = c.beat;
        head.playing = c.playing;
        head.bpm = c.bpm;
        head.beat = c.ppq;

        for (int b = 0; b < 8; ++b)
        {
            rig.render ({ { 0, ProcessorRig::on (60) } });
            const auto before = rig.processor.feedback.playheads.read().stepCount;
            rig.render();
            EXPECT_TRUE (rig.blockFinite());
            EXPECT_LE (rig.processor.feedback.playheads.read().stepCount - before, 4) << "no burst of steps in one block";
            head.beat += 0.1;
        }
    }
    rig.processor.setPlayHead (nullptr);
}
