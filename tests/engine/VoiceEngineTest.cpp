#include "kits/VoiceTestRig.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr int m7 = 0;     // 0 3 7 10: four notes
constexpr int m11 = 2;    // six notes; with a low root, seven
constexpr int minor = 4;  // 0 3 7
constexpr int major = 18; // 0 4 7

uint64_t advanceGenerator (uint64_t state, int draws)
{
    for (int i = 0; i < draws; ++i)
        state = (state * 25214903917ull + 11ull) & ((uint64_t (1) << 48) - 1);

    return state;
}

struct Event
{
    int sample;
    int type;
    int note;

    bool operator== (const Event&) const = default;
};

std::vector<Event> eventsOf (const MidiOutQueue& q)
{
    std::vector<Event> events;

    for (int i = 0; i < q.count; ++i)
    {
        const auto& e = q.events[(size_t) i];
        events.push_back ({ e.sample, e.type, e.data });
    }

    return events;
}

std::vector<Event> eventsOfType (const MidiOutQueue& q, int type)
{
    std::vector<Event> events;

    for (const auto& e : eventsOf (q))
        if (e.type == type)
            events.push_back (e);

    return events;
}

constexpr int on = MidiOutEvent::noteOn;
constexpr int off = MidiOutEvent::noteOff;

/** Voice index of each slot of the chord with the given id (-1 for an unused slot). */
std::array<int, 8> voicesBySlot (const VoiceEngine& engine, int chordId)
{
    std::array<int, 8> bySlot;
    bySlot.fill (-1);

    for (int v = 0; v < VoiceEngine::voiceCount; ++v)
    {
        const auto& voice = engine.voices[(size_t) v];

        if (voice.active && voice.chordId == chordId && ! voice.released)
            bySlot[(size_t) voice.slot] = v;
    }

    return bySlot;
}

VoiceSettings modeSettings (PlayMode::Mode playMode)
{
    VoiceSettings s;
    s.playMode = playMode;
    s.drift = 0.0f;
    return s;
}
} // namespace

//==============================================================================
TEST (VoiceEngineRandom, DrawsFollowJuceRandomSeeded12345)
{
    VoiceEngine engine;
    juce::Random reference (12345);

    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (engine.nextRandom(), reference.nextFloat()) << "draw " << i;
}

TEST (VoiceStart, OrganKeysAndGlassStartEveryNoteAlikeAndTheOtherSourcesAtRandomPhases)
{
    // The same chord twice, the first long ended before the second: without drift, humanize or
    // noise only the oscillators' start phases can tell the two apart once the key click's own
    // noise (3 ms decay, a fresh seed per note) has died away, as it has after 30 ms.
    const struct
    {
        int source;
        bool alike;
    } rows[] = { { 0, false }, { 1, false }, { 2, true }, { 3, true }, { 4, true }, { 5, false } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("source " + std::to_string (row.source));
        VoiceTestRig rig;
        VoiceSettings s;
        s.source = row.source;
        s.drift = 0.0f;
        s.noise = 0.0f;

        rig.engine.triggerChord (VoiceTestRig::trigger (1, 60), VoiceTestRig::plainChord (minor), s);
        rig.renderBlocks (rig.samples (0.2), s);
        rig.engine.releaseAllVoices();
        rig.renderBlocks (rig.samples (3.0), s);
        ASSERT_EQ (rig.engine.activeVoiceCount(), 0) << "the first chord has ended";

        const auto second = rig.left.size();
        rig.startSlice (0);
        rig.engine.triggerChord (VoiceTestRig::trigger (2, 60), VoiceTestRig::plainChord (minor), s);
        rig.renderBlocks (rig.samples (0.1), s);

        const auto from = (size_t) rig.samples (0.03), to = rig.left.size() - second;
        float difference = 0.0f;

        for (size_t i = from; i < to; ++i)
            difference = std::max (difference, std::abs (rig.left[i] - rig.left[second + i]));

        const auto peak = levels::peak (rig.left, from, to);
        ASSERT_GT (peak, 0.01f) << "the chord sounds";

        if (row.alike)
            EXPECT_LE (difference, 1e-3f * peak) << "linear, relative to the peak";
        else
            EXPECT_GT (difference, 0.05f * peak) << "linear, relative to the peak";
    }
}

//==============================================================================
TEST (VoiceAllocation, FreeFirstThenQuietestReleasedThenOldestWithLowestIndexTies)
{
    struct Row
    {
        const char* name;
        std::function<void (VoiceEngine&)> arrange;
        int expected;
    };

    // Every row starts from a pool of 80 held voices, started in index order.
    const Row rows[] = {
        { "all free", [] (VoiceEngine& e) { for (auto& v : e.voices) v.active = false; }, 0 },
        { "first free after five busy", [] (VoiceEngine& e) { for (int i = 5; i < 80; ++i) e.voices[(size_t) i].active = false; }, 5 },
        { "a free voice wins over a released one",
          [] (VoiceEngine& e)
          {
              e.voices[3].released = true;
              e.voices[3].ampLevel = 0.0f;
              e.voices[60].active = false;
          },
          60 },
        { "quietest released",
          [] (VoiceEngine& e)
          {
              e.voices[10].released = true;
              e.voices[10].ampLevel = 0.3f;
              e.voices[70].released = true;
              e.voices[70].ampLevel = 0.01f;
          },
          70 },
        { "equally quiet released: lowest index",
          [] (VoiceEngine& e)
          {
              for (int i : { 50, 20, 30 })
              {
                  e.voices[(size_t) i].released = true;
                  e.voices[(size_t) i].ampLevel = 0.1f;
              }
          },
          20 },
        { "a loud released voice wins over the oldest held one",
          [] (VoiceEngine& e)
          {
              e.voices[50].released = true;
              e.voices[50].ampLevel = 0.9f;
          },
          50 },
        { "none released: oldest start", [] (VoiceEngine& e) { e.voices[42].startOrder = 1; }, 42 },
        { "none released: equally old, lowest index",
          [] (VoiceEngine& e)
          {
              e.voices[7].startOrder = 1;
              e.voices[3].startOrder = 1;
          },
          3 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        VoiceEngine engine;

        for (int i = 0; i < VoiceEngine::voiceCount; ++i)
        {
            auto& v = engine.voices[(size_t) i];
            v.active = true;
            v.released = false;
            v.ampLevel = 0.5f;
            v.startOrder = 100 + (uint64_t) i;
        }

        row.arrange (engine);
        EXPECT_EQ (engine.allocateVoice(), row.expected);
    }
}

TEST (VoiceAllocation, AFullPoolStealsTheOldestVoicesAndEndsTheirMidiNotesAtTheTriggerSample)
{
    VoiceTestRig rig;
    const VoiceSettings s;
    ChordSettings chord = VoiceTestRig::plainChord (m11);
    chord.lowRoot = 1;

    for (int k = 0; k < 11; ++k)
        rig.engine.triggerChord (VoiceTestRig::trigger (40 + k, 40 + k), chord, s);

    ASSERT_EQ (rig.engine.activeVoiceCount(), 77);
    rig.renderSliceTo (64, s);
    const auto firstChordNotes = voiceChord (40, m11, 0, 0, 0, 1);
    rig.queue.clear();

    rig.renderSliceTo (100, s);
    rig.engine.triggerChord (VoiceTestRig::trigger (70, 70), chord, s);

    // Three free voices first, then the four oldest starts: voices 0..3 of the first chord.
    const auto bySlot = voicesBySlot (rig.engine, 70);
    EXPECT_EQ ((std::vector<int> (bySlot.begin(), bySlot.begin() + 7)), (std::vector<int> { 77, 78, 79, 0, 1, 2, 3 }));
    EXPECT_EQ (rig.engine.activeVoiceCount(), 80);

    std::vector<Event> expected;

    for (int i = 0; i < 4; ++i)
        expected.push_back ({ 100, off, firstChordNotes.notes[(size_t) i] });

    EXPECT_EQ (eventsOf (rig.queue), expected);
}

//==============================================================================
TEST (ChordTrigger, WithoutHumanizeOrStrumEveryNoteStartsAtOnceAtTheTriggerVelocity)
{
    VoiceTestRig rig;
    ChordSettings chord = VoiceTestRig::plainChord (m11);
    chord.lowRoot = 1;
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60, 0.7f), chord, VoiceSettings {});

    ASSERT_EQ (rig.engine.currentChord.count, 7);
    EXPECT_EQ (rig.engine.currentRoot, 60);

    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (i);
        const auto& v = rig.engine.voices[(size_t) i];
        EXPECT_TRUE (v.active);
        EXPECT_EQ (v.slot, i);
        EXPECT_EQ (v.startDelay, 0);
        EXPECT_EQ (v.velocity, 0.7f);
        EXPECT_EQ (v.detuneCents, 0.0f);
        EXPECT_EQ (v.targetNote, (float) rig.engine.currentChord.notes[(size_t) i]);
    }
}

TEST (ChordTrigger, SevenNotesAtFullWidthSpreadAcrossTheFieldAtEqualPowerAndEqualGain)
{
    VoiceTestRig rig;
    VoiceSettings s;
    s.width = 1.0f;
    s.velocityAmount = 0.0f; // gain alone, without the velocity curve
    ChordSettings chord = VoiceTestRig::plainChord (m11);
    chord.lowRoot = 1;
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), chord, s);

    const double pans[] = { 0.0, -0.55, 0.55, -0.3, 0.3, -0.8, 0.8 };

    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (i);
        const auto& v = rig.engine.voices[(size_t) i];
        const double t = (pans[i] + 1.0) * juce::MathConstants<double>::pi / 4.0;
        EXPECT_NEAR (v.panLeft, std::cos (t) * std::sqrt (2.0), 1e-6);
        EXPECT_NEAR (v.panRight, std::sin (t) * std::sqrt (2.0), 1e-6);
        EXPECT_NEAR (v.panLeft * v.panLeft + v.panRight * v.panRight, 2.0, 1e-5); // equal power
        EXPECT_NEAR (v.amplitude, 0.36 / std::sqrt (7.0), 1e-7);
    }

    EXPECT_TRUE (rig.engine.voices[0].isLowRoot);
    EXPECT_FALSE (rig.engine.voices[1].isLowRoot);
}

TEST (ChordTrigger, StrumSpacesTheNoteOnsAndEachIsStampedWhereItsDelayEnds)
{
    // 1 ms at 48 kHz is 48 samples: the note-ons fall inside the 64-sample pieces.
    VoiceTestRig rig;
    ChordSettings chord = VoiceTestRig::plainChord (m7);
    chord.strumMs = 1.0f;
    rig.startSlice (1024); // the slice begins at sample 1024 of the host block
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60, 0.8f), chord, VoiceSettings {});
    rig.renderSliceTo (512, VoiceSettings {});

    const std::vector<Event> expected {
        { 1024, on, 60 }, { 1072, on, 63 }, { 1120, on, 67 }, { 1168, on, 70 } };
    EXPECT_EQ (eventsOf (rig.queue), expected);

    for (int i = 0; i < rig.queue.count; ++i)
        EXPECT_EQ (rig.queue.events[(size_t) i].value, 102); // 0.8 x 127 = 101.6
}

TEST (ChordTrigger, ATriggerBetweenPiecesIsStampedAtTheSliceStartPlusThePosition)
{
    VoiceTestRig rig;
    rig.startSlice (256);
    rig.renderSliceTo (192, VoiceSettings {});
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), VoiceTestRig::plainChord (minor), VoiceSettings {});
    rig.renderSliceTo (256, VoiceSettings {});

    const std::vector<Event> expected { { 448, on, 60 }, { 448, on, 63 }, { 448, on, 67 } };
    EXPECT_EQ (eventsOf (rig.queue), expected);
}

TEST (ChordTrigger, ASliceRunsItsHookBeforeEachPieceOfAtMostPieceLength)
{
    // A trigger from the hook belongs to the piece that follows it: stamped and heard from its start.
    VoiceTestRig rig;
    rig.startSlice (1000);
    rig.engine.renderPiece (rig.busPointers(), 10, VoiceSettings {});
    std::vector<int> starts;

    rig.engine.renderSliceTo (rig.busPointers(), 150, VoiceSettings {}, [&] (int pieceStart)
    {
        starts.push_back (pieceStart);

        if (pieceStart == 74)
            rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), VoiceTestRig::plainChord (minor), VoiceSettings {});
    });

    EXPECT_EQ (starts, (std::vector<int> { 10, 10 + VoiceEngine::pieceLength, 10 + 2 * VoiceEngine::pieceLength }));
    EXPECT_EQ (rig.engine.slicePosition(), 150);

    const std::vector<Event> expected { { 1074, on, 60 }, { 1074, on, 63 }, { 1074, on, 67 } };
    EXPECT_EQ (eventsOf (rig.queue), expected);

    const auto& dry = rig.buses[0];
    EXPECT_TRUE (std::all_of (dry.begin(), dry.begin() + 74, [] (float x) { return x == 0.0f; }));
    EXPECT_NE (dry[75], 0.0f);
}

//==============================================================================
TEST (PlayModes, MonoWithFewerNotesRetriggersTheSharedSlotsOnTheSameVoicesAndReleasesTheRest)
{
    VoiceTestRig rig;
    const auto s = modeSettings (PlayMode::mono);
    ChordSettings seven = VoiceTestRig::plainChord (m11);
    seven.lowRoot = 1;
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), seven, s);
    rig.renderBlocks (4800, s);
    const auto before = voicesBySlot (rig.engine, 60);
    const auto oldNotes = rig.engine.currentChord;

    rig.queue.clear();
    rig.startSlice (0);
    rig.renderSliceTo (128, s);
    rig.engine.triggerChord (VoiceTestRig::trigger (62, 62), VoiceTestRig::plainChord (major), s);

    const auto after = voicesBySlot (rig.engine, 62);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (after[(size_t) i], before[(size_t) i]);
        EXPECT_EQ (rig.engine.voices[(size_t) after[(size_t) i]].envStage, 0); // restarted
    }

    for (int i = 3; i < 7; ++i)
    {
        SCOPED_TRACE (i);
        const auto& v = rig.engine.voices[(size_t) before[(size_t) i]];
        EXPECT_TRUE (v.active);
        EXPECT_TRUE (v.released);
        EXPECT_EQ (v.envStage, 2);
    }

    // Every old note ends at the trigger sample; the three new ones start there.
    rig.renderSliceTo (192, s);
    std::vector<Event> expected;

    for (int i = 0; i < 3; ++i)
        expected.push_back ({ 128, off, oldNotes.notes[(size_t) i] });

    for (int i = 3; i < 7; ++i)
        expected.push_back ({ 128, off, oldNotes.notes[(size_t) i] });

    for (int note : { 62, 66, 69 })
        expected.push_back ({ 128, on, note });

    EXPECT_EQ (eventsOf (rig.queue), expected);
}

TEST (PlayModes, LegatoWhileHeldChangesPitchWithoutRestartingAndSendsTheNewNoteOnBeforeTheOldNoteOff)
{
    VoiceTestRig rig;
    const auto s = modeSettings (PlayMode::legato);
    ChordSettings chord = VoiceTestRig::plainChord (m7);
    chord.strumMs = 5.0f;
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), chord, s);
    rig.renderBlocks (9600, s); // 0.2 s: past the strum and the attack
    const auto before = voicesBySlot (rig.engine, 60);

    rig.queue.clear();
    rig.startSlice (0);
    rig.renderSliceTo (128, s);
    std::array<float, 4> levels {};

    for (int i = 0; i < 4; ++i)
    {
        const auto& v = rig.engine.voices[(size_t) before[(size_t) i]];
        ASSERT_EQ (v.envStage, 1);
        levels[(size_t) i] = v.ampLevel;
    }

    rig.engine.triggerChord (VoiceTestRig::trigger (65, 65), chord, s);

    const auto after = voicesBySlot (rig.engine, 65);
    const int newNotes[] = { 65, 68, 72, 75 };
    const int oldNotes[] = { 60, 63, 67, 70 };

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto& v = rig.engine.voices[(size_t) after[(size_t) i]];
        EXPECT_EQ (after[(size_t) i], before[(size_t) i]);
        EXPECT_EQ (v.envStage, 1);
        EXPECT_EQ (v.ampLevel, levels[(size_t) i]);
        EXPECT_EQ (v.startDelay, 0); // no strum on a legato change
        EXPECT_EQ (v.currentNote, (float) newNotes[i]); // no glide: the pitch jumps
    }

    std::vector<Event> expected;

    for (int i = 0; i < 4; ++i)
    {
        expected.push_back ({ 128, on, newNotes[i] });
        expected.push_back ({ 128, off, oldNotes[i] });
    }

    EXPECT_EQ (eventsOf (rig.queue), expected);
}

TEST (PlayModes, LegatoToTheSameNoteSendsNothingForThatVoice)
{
    VoiceTestRig rig;
    const auto s = modeSettings (PlayMode::legato);
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), VoiceTestRig::plainChord (m7), s);
    rig.renderBlocks (512, s);
    rig.queue.clear();
    rig.startSlice (0);

    // 60 63 67 70 -> 60 63 67: three unchanged slots, the fourth is released.
    rig.engine.triggerChord (VoiceTestRig::trigger (61, 60), VoiceTestRig::plainChord (minor), s);
    rig.renderSliceTo (64, s);

    EXPECT_EQ (eventsOf (rig.queue), (std::vector<Event> { { 0, off, 70 } }));
}

TEST (PlayModes, LegatoAfterTheLastChordWasReleasedRestartsTheEnvelopesWithTheStrum)
{
    VoiceTestRig rig;
    const auto s = modeSettings (PlayMode::legato);
    ChordSettings chord = VoiceTestRig::plainChord (m7);
    chord.strumMs = 5.0f;
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), chord, s);
    rig.renderBlocks (4800, s);
    rig.engine.releaseVoicesForNote (60);
    rig.renderBlocks (480, s);

    rig.engine.triggerChord (VoiceTestRig::trigger (65, 65), chord, s);

    const auto after = voicesBySlot (rig.engine, 65);

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_GE (after[(size_t) i], 0);
        const auto& v = rig.engine.voices[(size_t) after[(size_t) i]];
        EXPECT_EQ (v.envStage, 0);
        EXPECT_EQ (v.startDelay, i * 240); // 5 ms at 48 kHz per slot
    }
}

TEST (PlayModes, LegatoGlideStepsOncePerSixteenSampleBlockAndAShorterBlockByItsLength)
{
    VoiceTestRig rig;
    auto s = modeSettings (PlayMode::legato);
    s.glideMs = 100.0f;
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), VoiceTestRig::plainChord (minor), s);
    rig.renderBlocks (4800, s);
    rig.engine.triggerChord (VoiceTestRig::trigger (65, 65), VoiceTestRig::plainChord (minor), s);

    const auto& v = rig.engine.voices[0];
    ASSERT_EQ (v.currentNote, 60.0f); // the glide starts from where the voice was
    ASSERT_EQ (v.targetNote, 65.0f);

    // Three time constants in the glide time, stepped per block by the block's length.
    auto remaining = [] (int blockSamples) { return std::exp (-3.0 * blockSamples / (100.0 * 0.001 * 48000.0)); };
    const double afterOneSample = 65.0 - 5.0 * remaining (1);
    const double afterOneBlockMore = 65.0 - 5.0 * remaining (1) * remaining (16);

    // A one-sample piece is a one-sample block: the pitch moves by one sample's share, so that a
    // host's short blocks glide no faster than long ones.
    rig.startSlice (0);
    rig.renderSliceTo (1, s);
    EXPECT_NEAR (v.currentNote, afterOneSample, 1e-4);

    // Samples 1..16 of a 16-sample piece form one block: one whole step.
    rig.engine.renderPiece (rig.busPointers(), 16, s);
    EXPECT_NEAR (v.currentNote, afterOneBlockMore, 1e-4);

    // 17 samples in one call are a whole block and a one-sample block.
    rig.engine.renderPiece (rig.busPointers(), 17, s);
    EXPECT_NEAR (v.currentNote, 65.0 - 5.0 * std::pow (remaining (1) * remaining (16), 2.0), 1e-4);
}

TEST (PlayModes, MonoAndLegatoTakeOverOnlyTheVoicesOfTheLastMonoOrLegatoChord)
{
    VoiceTestRig rig;
    rig.engine.triggerChord (VoiceTestRig::trigger (5, 48), VoiceTestRig::plainChord (minor), modeSettings (PlayMode::poly));
    rig.engine.triggerChord (VoiceTestRig::trigger (7, 60), VoiceTestRig::plainChord (minor), modeSettings (PlayMode::mono));

    // The POLY chord left the previous id at -1: the first MONO chord takes fresh voices.
    const auto first = voicesBySlot (rig.engine, 7);
    EXPECT_EQ ((std::vector<int> (first.begin(), first.begin() + 3)), (std::vector<int> { 3, 4, 5 }));

    rig.engine.triggerChord (VoiceTestRig::trigger (9, 62), VoiceTestRig::plainChord (minor), modeSettings (PlayMode::mono));
    const auto mono = voicesBySlot (rig.engine, 9);
    EXPECT_EQ ((std::vector<int> (mono.begin(), mono.begin() + 3)), (std::vector<int> { 3, 4, 5 }));

    for (int v = 0; v < 3; ++v)
    {
        EXPECT_EQ (rig.engine.voices[(size_t) v].chordId, 5);
        EXPECT_FALSE (rig.engine.voices[(size_t) v].released);
    }

    EXPECT_EQ (rig.engine.activeVoiceCount(), 6);
}

TEST (PlayModes, AfterResetTheFirstMonoChordStartsFreshVoices)
{
    VoiceTestRig rig;
    const auto s = modeSettings (PlayMode::mono);
    rig.engine.triggerChord (VoiceTestRig::trigger (1, 60), VoiceTestRig::plainChord (minor), s);
    rig.renderBlocks (512, s);
    rig.engine.resetVoices();
    EXPECT_EQ (rig.engine.previousChordId, -1);

    const uint64_t before = rig.engine.randomState;
    rig.engine.triggerChord (VoiceTestRig::trigger (1, 60), VoiceTestRig::plainChord (minor), s);

    // Fresh starts draw phases, pulse width and drift: 3 + 7 draws per note (ANALOG).
    EXPECT_EQ (rig.engine.randomState, advanceGenerator (before, 3 * 10));
    EXPECT_EQ (rig.engine.voices[0].ampLevel, 0.0f);
}

//==============================================================================
TEST (VoiceReleases, ReleasingAVoiceWhoseNoteOnIsPendingDropsTheNoteOn)
{
    VoiceTestRig rig;
    ChordSettings chord = VoiceTestRig::plainChord (minor);
    chord.strumMs = 10.0f; // 480 samples between the notes
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), chord, VoiceSettings {});
    rig.renderSliceTo (100, VoiceSettings {});
    rig.engine.releaseVoicesForNote (60);
    rig.renderSliceTo (512, VoiceSettings {});
    rig.startSlice (512);
    rig.renderSliceTo (512, VoiceSettings {});

    EXPECT_EQ (eventsOf (rig.queue), (std::vector<Event> { { 0, on, 60 }, { 100, off, 60 } }));
    EXPECT_EQ (rig.engine.voices[1].pendingNote, -1);
    EXPECT_EQ (rig.engine.voices[2].pendingNote, -1);
}

TEST (VoiceReleases, AGateLengthReleasesOnceAfterTheStartDelayAndALaterNoteOffChangesNothing)
{
    VoiceTestRig rig;
    ChordSettings chord = VoiceTestRig::plainChord (minor);
    chord.strumMs = 2.0f; // 96 samples
    rig.engine.triggerChord (VoiceTestRig::trigger (1000, 60, 0.8f, 1000), chord, VoiceSettings {});

    for (int k = 0; k < 4; ++k)
    {
        rig.startSlice (k * 512);
        rig.renderSliceTo (512, VoiceSettings {});
    }

    // The counter reaches 0 on the 1000th sample after each start delay (0, 96, 192).
    const std::vector<Event> expectedOffs { { 999, off, 60 }, { 1095, off, 63 }, { 1191, off, 67 } };
    EXPECT_EQ (eventsOfType (rig.queue, off), expectedOffs);

    for (int v = 0; v < 3; ++v)
        EXPECT_TRUE (rig.engine.voices[(size_t) v].released);

    const int countBefore = rig.queue.count;
    rig.engine.releaseVoicesForNote (1000);
    rig.renderSliceTo (512, VoiceSettings {});
    EXPECT_EQ (rig.queue.count, countBefore);
}

TEST (VoiceReleases, ReleaseAllEndsEveryHeldNoteAtTheCurrentSample)
{
    VoiceTestRig rig;
    rig.engine.triggerChord (VoiceTestRig::trigger (48, 48), VoiceTestRig::plainChord (minor), VoiceSettings {});
    rig.engine.triggerChord (VoiceTestRig::trigger (72, 72), VoiceTestRig::plainChord (minor), VoiceSettings {});
    rig.renderSliceTo (300, VoiceSettings {});
    rig.queue.clear();
    rig.engine.releaseAllVoices();

    const std::vector<Event> expected { { 300, off, 48 }, { 300, off, 51 }, { 300, off, 55 },
                                        { 300, off, 72 }, { 300, off, 75 }, { 300, off, 79 } };
    EXPECT_EQ (eventsOf (rig.queue), expected);
    EXPECT_EQ (rig.engine.activeVoiceCount(), 6); // releasing, still sounding
}

TEST (VoiceReleases, ResetSilencesEveryVoiceAndEndsTheSentNotes)
{
    VoiceTestRig rig;
    ChordSettings chord = VoiceTestRig::plainChord (minor);
    chord.strumMs = 5.0f; // the third note is still pending at the reset
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), chord, VoiceSettings {});
    rig.renderSliceTo (300, VoiceSettings {});
    rig.queue.clear();
    rig.engine.resetVoices();

    EXPECT_EQ (eventsOf (rig.queue), (std::vector<Event> { { 300, off, 60 }, { 300, off, 63 } }));
    EXPECT_EQ (rig.engine.activeVoiceCount(), 0);
    EXPECT_EQ (rig.engine.currentChord.count, 0);
    EXPECT_EQ (rig.engine.currentChord.bassIndex, -1);
    EXPECT_EQ (rig.engine.previousCount, 0);

    rig.renderSliceTo (512, VoiceSettings {});
    EXPECT_EQ (rig.queue.count, 2);
}

TEST (VoiceReleases, ResetMidiKeysForgetsTheNotesSoThatNoNoteOffFollows)
{
    VoiceTestRig rig;
    ChordSettings chord = VoiceTestRig::plainChord (minor);
    chord.strumMs = 5.0f;
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), chord, VoiceSettings {});
    rig.renderSliceTo (300, VoiceSettings {});
    rig.queue.clear();

    rig.engine.resetMidiKeys();
    rig.renderSliceTo (512, VoiceSettings {}); // the third note's delay ends: its note-on was forgotten
    rig.engine.releaseAllVoices();

    EXPECT_EQ (rig.queue.count, 0);
    EXPECT_EQ (rig.engine.activeVoiceCount(), 3); // the voices themselves sound on
}

TEST (VoiceReleases, ANoteOnRefusedByTheQueueIsFollowedByNoNoteOff)
{
    VoiceTestRig rig;

    for (int i = 0; i < MidiOutQueue::maxNoteOns; ++i)
        rig.queue.addNoteOn (0, 10, 100);

    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), VoiceTestRig::plainChord (minor), VoiceSettings {});
    rig.renderSliceTo (64, VoiceSettings {});
    EXPECT_EQ (rig.engine.voices[0].midiNote, -1);

    const int countBefore = rig.queue.count;
    rig.engine.releaseVoicesForNote (60);
    EXPECT_EQ (rig.queue.count, countBefore);
}

//==============================================================================
TEST (SoundingNotes, MaskHoldsTheNotesOfHeldVoicesPastTheirStartDelay)
{
    VoiceTestRig rig;
    ChordSettings chord = VoiceTestRig::plainChord (minor);
    chord.strumMs = 5.0f;
    rig.engine.triggerChord (VoiceTestRig::trigger (62, 62), chord, VoiceSettings {}); // 62 65 69

    uint64_t low = 1, high = 1;
    rig.engine.soundingNoteMask (low, high);
    EXPECT_EQ (low, uint64_t (1) << 62); // the others wait for their strum
    EXPECT_EQ (high, 0u);

    rig.renderSliceTo (512, VoiceSettings {});
    rig.engine.soundingNoteMask (low, high);
    EXPECT_EQ (low, uint64_t (1) << 62);
    EXPECT_EQ (high, (uint64_t (1) << (65 - 64)) | (uint64_t (1) << (69 - 64)));

    rig.engine.releaseVoicesForNote (62);
    rig.engine.soundingNoteMask (low, high);
    EXPECT_EQ (low, 0u);
    EXPECT_EQ (high, 0u);
}

TEST (SoundingNotes, VelocityToMidiRoundsHalvesToEvenAndClampsTo1To127)
{
    struct Row
    {
        float v;
        int expected;
    };

    const Row rows[] = {
        { -1.0f, 1 }, { 0.0f, 1 }, { 0.5f / 127.0f, 1 }, { 2.5f / 127.0f, 2 }, { 3.5f / 127.0f, 4 },
        { 62.5f / 127.0f, 62 }, { 0.5f, 64 }, { 0.8f, 102 }, { 1.0f, 127 }, { 2.0f, 127 },
        { std::numeric_limits<float>::quiet_NaN(), 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.v);
        EXPECT_EQ (VoiceEngine::velocityToMidi (row.v), row.expected);
    }
}
