#include "kits/ProcessorTestKit.h"

#include "engine/voice/EngineRecords.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
std::vector<int> samplesOf (const MidiOutQueue& q)
{
    std::vector<int> s;

    for (int i = 0; i < q.count; ++i)
        s.push_back (q.events[(size_t) i].sample);

    return s;
}
} // namespace

TEST (MidiOutQueue, NoteOnsStopAt160PerBlockWhileNoteOffsAreStillTaken)
{
    MidiOutQueue q;

    for (int i = 0; i < 160; ++i)
        ASSERT_TRUE (q.addNoteOn (10, i % 128, 100)) << "note-on " << i;

    EXPECT_FALSE (q.addNoteOn (10, 60, 100));
    EXPECT_EQ (q.noteOnCount, 160);
    EXPECT_EQ (q.count, 160);

    EXPECT_TRUE (q.addNoteOff (10, 60));
    EXPECT_EQ (q.count, 161);
    EXPECT_EQ (q.events[160].type, MidiOutEvent::noteOff);
}

TEST (MidiOutQueue, HoldsAtMost512EventsOfAnyKind)
{
    MidiOutQueue q;

    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (q.addNoteOff (i, 60)) << "note-off " << i;

    EXPECT_FALSE (q.addNoteOff (0, 61));
    EXPECT_FALSE (q.addNoteOn (0, 61, 100));
    EXPECT_FALSE (q.addPassThrough (0, MidiOutEvent::controller, 1, 64));
    EXPECT_EQ (q.count, 512);
    EXPECT_EQ (q.noteOnCount, 0);
    EXPECT_EQ (q.passThroughCount, 0);
}

TEST (MidiOutQueue, PassThroughStopsAt64WhileNotesAreStillTaken)
{
    MidiOutQueue q;

    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (q.addPassThrough (i, i % 2 == 0 ? MidiOutEvent::controller : MidiOutEvent::pitchBend, 1, i));

    EXPECT_FALSE (q.addPassThrough (100, MidiOutEvent::controller, 1, 5));
    EXPECT_EQ (q.passThroughCount, 64);
    EXPECT_TRUE (q.addNoteOn (100, 60, 90));
    EXPECT_TRUE (q.addNoteOff (100, 60));
    EXPECT_EQ (q.count, 66);
}

// What reaches the host, byte for byte: the chord of a key on channel 1 at the key's velocity,
// one note-off per note when the key goes up, and the wheel and the bend passed on, each at the
// sample where it happened.
TEST (MidiOut, HostReceivesTheChordItsReleaseAndThePassedOnControllersAsMidiBytes)
{
    ProcessorRig rig;
    rig.set (ParameterIndex::human, 0.0f); // every note of the chord on the key's sample
    const auto out = rig.render ({ { 3, ProcessorRig::on (60, 127, 4) },
                                   { 40, ProcessorRig::off (60, 4) },
                                   { 50, ProcessorRig::cc (1, 99, 2) },
                                   { 60, juce::MidiMessage::pitchWheel (2, 12345) } });

    using Bytes = std::vector<int>;
    std::vector<std::pair<int, Bytes>> expected;

    for (int note : { 60, 63, 67, 70, 74 }) // "m9" on key 60
        expected.push_back ({ 3, { 0x90, note, 127 } });

    for (int note : { 60, 63, 67, 70, 74 })
        expected.push_back ({ 40, { 0x80, note, 0 } });

    expected.push_back ({ 50, { 0xb0, 1, 99 } });
    expected.push_back ({ 60, { 0xe0, 12345 & 0x7f, 12345 >> 7 } }); // 14 bits, low 7 first

    std::vector<std::pair<int, Bytes>> received;

    for (const auto& e : out)
    {
        const auto* data = e.message.getRawData();
        received.push_back ({ e.sample, Bytes (data, data + e.message.getRawDataSize()) });
    }

    EXPECT_EQ (received, expected);
}

TEST (MidiOutQueue, InsertionSortsBySampleAndKeepsSameSampleEventsInArrivalOrder)
{
    // Each row adds one note-off at a sample; the note number tags the arrival order.
    const int arrivals[] = { 40, 10, 40, 0, 10, 63, 40, 0, 5 };
    MidiOutQueue q;

    for (int i = 0; i < (int) std::size (arrivals); ++i)
        ASSERT_TRUE (q.addNoteOff (arrivals[i], i));

    const std::vector<int> expectedSamples { 0, 0, 5, 10, 10, 40, 40, 40, 63 };
    const std::vector<int> expectedTags { 3, 7, 8, 1, 4, 0, 2, 6, 5 };

    EXPECT_EQ (samplesOf (q), expectedSamples);

    std::vector<int> tags;

    for (int i = 0; i < q.count; ++i)
        tags.push_back (q.events[(size_t) i].data);

    EXPECT_EQ (tags, expectedTags);
}

TEST (MidiOutQueue, ClearEmptiesTheQueueAndRestartsTheBlockLimits)
{
    MidiOutQueue q;

    for (int i = 0; i < 160; ++i)
        q.addNoteOn (0, 60, 100);

    for (int i = 0; i < 64; ++i)
        q.addPassThrough (0, MidiOutEvent::controller, 1, 0);

    ASSERT_FALSE (q.addNoteOn (0, 60, 100));
    q.clear();

    EXPECT_EQ (q.count, 0);
    EXPECT_EQ (q.noteOnCount, 0);
    EXPECT_EQ (q.passThroughCount, 0);
    EXPECT_TRUE (q.addNoteOn (0, 60, 100));
    EXPECT_TRUE (q.addPassThrough (0, MidiOutEvent::pitchBend, 0, 8192));
    EXPECT_EQ (q.count, 2);
}
