#include "kits/ProcessorTestKit.h"

#include <algorithm>

namespace
{
using Notes = std::vector<int>;
const Notes cMinor9 { 60, 63, 67, 70, 74 }; // key 60 at the default chord "m9", NATURAL
const Notes eMinor9 { 64, 67, 71, 74, 78 };

struct LiveMidi : ::testing::Test
{
    void SetUp() override
    {
        rig.set (ParameterIndex::human, 0.0f); // every note on the trigger sample
    }

    ProcessorRig rig;
};
} // namespace

TEST_F (LiveMidi, KeyPlaysItsChordAsNoteOnsOnChannelOne)
{
    const auto out = rig.render ({ { 100, ProcessorRig::on (60, 100, 5) } });
    EXPECT_EQ (ProcessorRig::notesOf (out, true), cMinor9);

    for (const auto& e : out)
    {
        EXPECT_EQ (e.message.getChannel(), 1);
        EXPECT_EQ (e.sample, 100) << "humanize 0, strum 0: every note on the key's sample";
        EXPECT_EQ (e.message.getVelocity(), 100) << "velocity 100/127 is sent back as 100";
    }

    const auto chord = rig.processor.feedback.currentChord.read();
    EXPECT_EQ (chord.noteCount, 5);
    EXPECT_EQ (chord.root, 60);
    EXPECT_EQ (chord.notes[5], -1);
    EXPECT_EQ (chord.changeCount, 1);
}

TEST_F (LiveMidi, StrumSpacesTheNoteOnsInSampleOrder)
{
    rig.set (ParameterIndex::strum, 10.0f); // 480 samples apart at 48 kHz
    std::vector<ProcessorRig::Event> out;
    auto first = rig.render ({ { 0, ProcessorRig::on (60) } });
    out.insert (out.end(), first.begin(), first.end());
    rig.renderFor (0.05, &out);

    ASSERT_EQ (ProcessorRig::notesOf (out, true), cMinor9);
    int index = 0;
    for (const auto& e : out)
    {
        if (! e.message.isNoteOn())
            continue;
        EXPECT_EQ (e.blockIndex * rig.blockSize + e.sample, index * 480) << "note " << index;
        EXPECT_EQ (e.message.getNoteNumber(), cMinor9[(size_t) index]);
        ++index;
    }
}

TEST_F (LiveMidi, PolyReleaseEndsOnlyThatKeysChord)
{
    rig.render ({ { 0, ProcessorRig::on (60) }, { 10, ProcessorRig::on (64) } });
    const auto out = rig.render ({ { 20, ProcessorRig::off (60) } });

    // 67 and 74 are shared with the E chord: their counts fall to one and stay sounding.
    EXPECT_EQ (ProcessorRig::notesOf (out, false), (Notes { 60, 63, 70 }));
    EXPECT_TRUE (ProcessorRig::notesOf (out, true).empty());
}

TEST_F (LiveMidi, SharedNoteIsClosedAndReopenedOnItsSecondStart)
{
    const auto out = rig.render ({ { 0, ProcessorRig::on (60) }, { 10, ProcessorRig::on (64) } });
    int on67 = 0, off67 = 0;
    for (const auto& e : out)
        if (e.message.getNoteNumber() == 67 && e.sample == 10)
            (e.message.isNoteOn() ? on67 : off67)++;

    EXPECT_EQ (off67, 1) << "a note-off right before the second note-on of 67";
    EXPECT_EQ (on67, 1);
}

TEST_F (LiveMidi, MonoHandsTheChordBackToTheHeldKey)
{
    rig.set (ParameterIndex::playMode, 1.0f);
    rig.render ({ { 0, ProcessorRig::on (60) }, { 100, ProcessorRig::on (64) } });

    auto back = rig.render ({ { 0, ProcessorRig::off (64) } });
    EXPECT_EQ (ProcessorRig::notesOf (back, true), cMinor9) << "E released: the chord moves back to C";
    for (const auto& e : back)
    {
        if (e.message.isNoteOn())
        {
            EXPECT_EQ (e.message.getVelocity(), 102) << "0.8 x 127 rounded";
        }
    }
    EXPECT_EQ (rig.processor.feedback.currentChord.read().root, 60);

    auto end = rig.render ({ { 0, ProcessorRig::off (60) } });
    EXPECT_EQ (ProcessorRig::notesOf (end, false), cMinor9);
}

TEST_F (LiveMidi, MonoReleasingAnOlderKeyDoesNothing)
{
    rig.set (ParameterIndex::playMode, 1.0f);
    rig.render ({ { 0, ProcessorRig::on (60) }, { 100, ProcessorRig::on (64) } });
    EXPECT_TRUE (rig.render ({ { 0, ProcessorRig::off (60) } }).empty());
}

TEST_F (LiveMidi, SustainPedalHoldsReleasedKeysUntilPedalUp)
{
    rig.render ({ { 0, ProcessorRig::cc (64, 127) }, { 1, ProcessorRig::on (60) }, { 2, ProcessorRig::on (64) } });
    EXPECT_TRUE (rig.render ({ { 5, ProcessorRig::off (60) }, { 6, ProcessorRig::off (64) } }).empty());

    // E is struck again under the pedal, so pedal-up keeps it.
    rig.render ({ { 0, ProcessorRig::on (64) } });
    const auto out = rig.render ({ { 200, ProcessorRig::cc (64, 0) } });
    EXPECT_EQ (ProcessorRig::notesOf (out, false), (Notes { 60, 63, 70 }));
    for (const auto& e : out)
        EXPECT_EQ (e.sample, 200) << "released at the pedal-up sample";
}

TEST_F (LiveMidi, AllNotesOffAndAllSoundOffReleaseEverything)
{
    for (int controller : { 120, 123 })
    {
        SCOPED_TRACE (controller);
        rig.render ({ { 0, ProcessorRig::cc (64, 127) }, { 0, ProcessorRig::on (60) }, { 0, ProcessorRig::on (64) } });
        const auto out = rig.render ({ { 50, ProcessorRig::cc (controller, 0) } });
        auto offs = ProcessorRig::notesOf (out, false);
        EXPECT_EQ (offs, (Notes { 60, 63, 64, 67, 70, 71, 74, 78 }));

        // The held keys are forgotten: their note-offs find nothing left to end.
        EXPECT_TRUE (ProcessorRig::notesOf (rig.render ({ { 0, ProcessorRig::off (60) }, { 0, ProcessorRig::off (64) },
                                                         { 1, ProcessorRig::cc (64, 0) } }),
                                            false)
                         .empty());
        rig.renderFor (1.0);
    }
}

TEST_F (LiveMidi, WheelAndBendPassThroughOnChannelOne)
{
    const auto out = rig.render ({ { 7, juce::MidiMessage::pitchWheel (9, 0) },
                                   { 8, juce::MidiMessage::pitchWheel (9, 16383) },
                                   { 9, ProcessorRig::cc (1, 64, 3) },
                                   { 10, ProcessorRig::cc (7, 100) } });
    ASSERT_EQ (out.size(), 3u) << "only the wheel and the bend are passed on";
    EXPECT_TRUE (out[0].message.isPitchWheel());
    EXPECT_EQ (out[0].message.getPitchWheelValue(), 0);
    EXPECT_EQ (out[0].sample, 7);
    EXPECT_EQ (out[1].message.getPitchWheelValue(), 16383);
    EXPECT_TRUE (out[2].message.isControllerOfType (1));
    EXPECT_EQ (out[2].message.getControllerValue(), 64);
    for (const auto& e : out)
        EXPECT_EQ (e.message.getChannel(), 1);
}

TEST_F (LiveMidi, RepeatedKeyIsHeldOnceAtTheNewestPosition)
{
    rig.set (ParameterIndex::playMode, 1.0f);
    rig.render ({ { 0, ProcessorRig::on (60) }, { 1, ProcessorRig::on (64) }, { 2, ProcessorRig::on (60) } });

    // 60 is newest, then 64: releasing 60 hands the chord to 64, releasing 64 ends it.
    EXPECT_EQ (ProcessorRig::notesOf (rig.render ({ { 0, ProcessorRig::off (60) } }), true), eMinor9);
    EXPECT_EQ (ProcessorRig::notesOf (rig.render ({ { 0, ProcessorRig::off (64) } }), false), eMinor9);
}

//==============================================================================
namespace
{
/** One note-on as the host receives it: the note, its velocity and its sample counted from the
    start of the first block. */
struct HeardNote
{
    int note, velocity, sample;

    bool operator== (const HeardNote&) const = default;
};

/** The note-ons of the rendered blocks, lowest note first. */
std::vector<HeardNote> noteOnsOf (const std::vector<ProcessorRig::Event>& events, int blockSize, int firstBlock = 0)
{
    std::vector<HeardNote> heard;

    for (const auto& e : events)
        if (e.message.isNoteOn())
            heard.push_back ({ e.message.getNoteNumber(), e.message.getVelocity(),
                               (e.blockIndex - firstBlock) * blockSize + e.sample });

    std::sort (heard.begin(), heard.end(), [] (const HeardNote& a, const HeardNote& b) { return a.note < b.note; });
    return heard;
}

/** Plays key 60 at velocity 64 at the start of a block with the given humanize and strum (both in
    the controls' units) and returns the chord's note-ons, all of which have arrived after 0.1 s. */
std::vector<HeardNote> humanisedChord (ProcessorRig& rig, float human, float strum)
{
    rig.set (ParameterIndex::human, human);
    rig.set (ParameterIndex::strum, strum);
    const int firstBlock = rig.blocksRendered;
    auto events = rig.render ({ { 0, ProcessorRig::on (60, 64) } });
    rig.renderFor (0.1, &events);
    return noteOnsOf (events, rig.blockSize, firstBlock);
}

int distinctCount (std::vector<int> values)
{
    std::sort (values.begin(), values.end());
    return (int) (std::unique (values.begin(), values.end()) - values.begin());
}
} // namespace

TEST (Humanize, SpreadsEachChordsNotesInTimeAndVelocityWithinItsDepthAndIsTheSameInEveryRun)
{
    // At 48 kHz: HUMAN at 100 % delays a note by up to 14 ms (672 samples) and moves its velocity
    // by up to 12 %; STRUM spaces the notes by its time (10 ms: 480 samples). Key velocity 64.
    const struct
    {
        float human, strum;
        int maxDelay, strumStep, lowestVelocity, highestVelocity;
    } cases[] = {
        { 100.0f, 0.0f, 672, 0, 56, 72 },
        { 50.0f, 0.0f, 336, 0, 60, 68 },
        { 100.0f, 10.0f, 672, 480, 56, 72 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("human " + juce::String (c.human) + " %, strum " + juce::String (c.strum) + " ms");
        ProcessorRig rig, again;
        const auto heard = humanisedChord (rig, c.human, c.strum);
        ASSERT_EQ (heard.size(), cMinor9.size());

        std::vector<int> velocities, delays;

        for (size_t i = 0; i < heard.size(); ++i)
        {
            const auto delay = heard[i].sample - (int) i * c.strumStep;
            EXPECT_GE (delay, 0) << "note " << heard[i].note;
            EXPECT_LT (delay, c.maxDelay) << "note " << heard[i].note;
            EXPECT_GE (heard[i].velocity, c.lowestVelocity) << "note " << heard[i].note;
            EXPECT_LE (heard[i].velocity, c.highestVelocity) << "note " << heard[i].note;
            velocities.push_back (heard[i].velocity);
            delays.push_back (delay);
        }

        EXPECT_GE (distinctCount (velocities), 3) << "each note gets its own velocity";
        EXPECT_GE (distinctCount (delays), 3) << "each note gets its own delay";
        EXPECT_EQ (humanisedChord (again, c.human, c.strum), heard) << "a fresh instrument plays it the same";
    }
}

TEST (Humanize, AChordPlayedWithoutItLeavesTheNextChordsHumanisationAsItWouldBe)
{
    // The humanizer draws for every note whatever its depth, so turning HUMAN down for one chord
    // does not shift the random numbers of the chords after it.
    const auto secondChord = [] (float firstHuman)
    {
        ProcessorRig rig;
        humanisedChord (rig, firstHuman, 0.0f);
        rig.render ({ { 0, ProcessorRig::off (60) } });
        return humanisedChord (rig, 100.0f, 0.0f);
    };

    const auto afterPlain = secondChord (0.0f);
    ASSERT_EQ (afterPlain.size(), cMinor9.size());
    EXPECT_EQ (afterPlain, secondChord (100.0f));
}
