#include "ProcessorTestKit.h"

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

    EXPECT_EQ (rig.processor.chordNoteCount.load(), 5);
    EXPECT_EQ (rig.processor.chordRoot.load(), 60);
    EXPECT_EQ (rig.processor.chordNotes[5].load(), -1);
    EXPECT_EQ (rig.processor.chordChangeCount.load(), 1);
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
    EXPECT_EQ (rig.processor.chordRoot.load(), 60);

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
