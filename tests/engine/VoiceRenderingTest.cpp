#include "kits/VoiceTestRig.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace
{
const char* const sourceNames[] = { "Analog", "Pulse", "Organ", "Keys", "Glass", "Vox" };
const char* const characterNames[] = { "Clean", "Ladder", "Acid", "Vintage" };
const char* const typeNames[] = { "Lp24", "Lp12", "Band", "High" };

constexpr int m7 = 0;
constexpr int minor = 4;

/** A chord of four notes plus the low root, held for holdSeconds, then released. */
struct ChordRender
{
    std::vector<float> left, right;
    int releaseSample = 0;
    int activeAtEnd = 0;
};

ChordRender renderChord (const VoiceSettings& s, double holdSeconds, double tailSeconds, double rate = 48000.0,
                         int root = 48, const ChordTrigger* custom = nullptr)
{
    VoiceTestRig rig (rate);
    ChordSettings chord; // default humanize 0.2: strum and detune as a player gets them
    chord.chordType = m7;
    chord.lowRoot = 1;
    const ChordTrigger t = custom != nullptr ? *custom : VoiceTestRig::trigger (root, root);
    rig.engine.triggerChord (t, chord, s);
    rig.renderBlocks (rig.samples (holdSeconds), s);
    rig.engine.releaseVoicesForNote (t.id);

    ChordRender r;
    r.releaseSample = (int) rig.left.size();
    rig.renderBlocks (rig.samples (tailSeconds), s);
    r.left = std::move (rig.left);
    r.right = std::move (rig.right);
    r.activeAtEnd = rig.engine.activeVoiceCount();
    return r;
}

using SweepCase = std::tuple<int, int, int>; // source, filter character, filter type

class VoiceRenderSweep : public ::testing::TestWithParam<SweepCase>
{
};
} // namespace

// Every source through every filter character and type: a held chord is finite, bounded and
// audible, and after its release it decays to exact silence with every voice freed.
TEST_P (VoiceRenderSweep, HeldChordIsFiniteBoundedAudibleAndDecaysToSilence)
{
    const auto [source, character, type] = GetParam();
    VoiceSettings s;
    s.source = source;
    s.filterCharacter = character;
    s.filterType = type;
    s.resonance = 0.6f; // well into the resonant range, where instability would show

    const auto r = renderChord (s, 0.5, 1.5);
    const size_t hold0 = 4800, hold1 = (size_t) r.releaseSample; // skip the first 100 ms
    const size_t end = r.left.size();

    ASSERT_TRUE (levels::allFinite (r.left));
    ASSERT_TRUE (levels::allFinite (r.right));

    // Bounded: no sample above +6 dBFS (2.0 linear) on either side.
    EXPECT_LT (levels::peak (r.left, 0, end), 2.0f);
    EXPECT_LT (levels::peak (r.right, 0, end), 2.0f);

    // Audible: the held chord is above -40 dBFS RMS on both sides (seen: -15 to -33 dBFS).
    const double heldDb = levels::rmsDb (r.left, hold0, hold1);
    EXPECT_GT (heldDb, -40.0) << "held level " << heldDb << " dB";
    EXPECT_GT (levels::rmsDb (r.right, hold0, hold1), -40.0);

    // Release 350 ms: from sustain 0.35 the level reaches the end threshold in about 0.62 s,
    // so 1.5 s after the release every voice has ended and the last 0.5 s is exactly silent.
    EXPECT_EQ (r.activeAtEnd, 0);
    EXPECT_EQ (levels::peak (r.left, end - 24000, end), 0.0f);
    EXPECT_EQ (levels::peak (r.right, end - 24000, end), 0.0f);

    // The tail falls: 0.3 s after the release it is at least 30 dB below the held level.
    const size_t tail0 = hold1 + 14400;
    EXPECT_LT (levels::rmsDb (r.left, tail0, tail0 + 4800), heldDb - 30.0);
}

INSTANTIATE_TEST_SUITE_P (AllSourcesAndFilters, VoiceRenderSweep,
                          ::testing::Combine (::testing::Range (0, 6), ::testing::Range (0, 4), ::testing::Range (0, 4)),
                          [] (const ::testing::TestParamInfo<SweepCase>& row)
                          {
                              return std::string (sourceNames[std::get<0> (row.param)])
                                     + characterNames[std::get<1> (row.param)]
                                     + typeNames[std::get<2> (row.param)];
                          });

//==============================================================================
namespace
{
using enum FilterType::Kind;

/** Renders only the voice of one chord slot (the others are silenced right after the trigger). */
std::vector<float> renderSlotOnly (const VoiceSettings& s, int slot, double seconds)
{
    VoiceTestRig rig;
    ChordSettings chord = VoiceTestRig::plainChord (m7);
    chord.lowRoot = 1;
    rig.engine.triggerChord (VoiceTestRig::trigger (48, 48), chord, s);

    for (int v = 0; v < VoiceEngine::voiceCount; ++v)
        if (v != slot)
            rig.engine.voices[(size_t) v].active = false;

    rig.renderBlocks (rig.samples (seconds), s);
    return rig.left;
}

double heldLevelDb (const VoiceSettings& s, double rate, int pieceSize)
{
    VoiceTestRig rig (rate);
    rig.pieceSize = pieceSize;
    ChordSettings chord;
    chord.chordType = m7;
    rig.engine.triggerChord (VoiceTestRig::trigger (48, 48), chord, s);
    rig.renderBlocks (rig.samples (0.6), s);
    return levels::rmsDb (rig.left, (size_t) rig.samples (0.1), rig.left.size());
}
} // namespace

TEST (VoiceRendering, FilterTypesShapeTheSpectrumInEveryCharacter)
{
    for (int character = 0; character < 4; ++character)
    {
        SCOPED_TRACE (characterNames[character]);
        double bright[4] {};

        for (int type = 0; type < 4; ++type)
        {
            VoiceSettings s;
            s.filterCharacter = character;
            s.filterType = type;
            const auto r = renderChord (s, 0.5, 0.0);
            bright[type] = levels::brightness (r.left, 4800, r.left.size());
        }

        // Brightness (RMS of the first difference over RMS): 24 dB darker than 12 dB, high-pass brightest.
        EXPECT_LT (bright[lp24], bright[lp12]);
        EXPECT_LT (bright[lp12], bright[high]);
        EXPECT_LT (bright[lp24], bright[band]);
    }
}

TEST (VoiceRendering, RaisingTheCutoffBrightensTheLowPasses)
{
    for (int character = 0; character < 4; ++character)
    {
        for (int type : { lp24, lp12 })
        {
            SCOPED_TRACE (std::string (characterNames[character]) + typeNames[type]);
            VoiceSettings s;
            s.filterCharacter = character;
            s.filterType = type;
            s.envAmount = 0.0f;
            s.cutoffHz = 400.0f;
            const auto dark = renderChord (s, 0.4, 0.0);
            s.cutoffHz = 4000.0f;
            const auto bright = renderChord (s, 0.4, 0.0);

            EXPECT_GT (levels::brightness (bright.left, 4800, bright.left.size()),
                       1.5 * levels::brightness (dark.left, 4800, dark.left.size()));
        }
    }
}

TEST (VoiceRendering, WidthZeroPutsTheSameMixOnBothChannelsUnlessNoiseIsOn)
{
    struct Row
    {
        float width;
        float noise;
        bool sameOnBothSides;
    };

    const Row rows[] = { { 0.0f, 0.0f, true }, { 0.0f, 0.5f, false }, { 1.0f, 0.0f, false } };

    for (int source = 0; source < 6; ++source)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (sourceNames[source]) + " width " + std::to_string (row.width)
                          + " noise " + std::to_string (row.noise));
            VoiceSettings s;
            s.source = source;
            s.width = row.width;
            s.noise = row.noise;
            const auto r = renderChord (s, 0.2, 0.0);
            EXPECT_EQ (r.left == r.right, row.sameOnBothSides);
        }
    }
}

TEST (VoiceRendering, AnAttackOfZeroReachesFullLevelOnTheFirstSample)
{
    struct Row
    {
        float attackMs;
        float levelAfterOneSample;
    };

    const Row rows[] = { { 0.0f, 1.0f }, { 2.0f, 1.0f / 96.0f }, { 1000.0f, 1.0f / 48000.0f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.attackMs);
        VoiceTestRig rig;
        VoiceSettings s;
        s.attackMs = row.attackMs;
        rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), VoiceTestRig::plainChord (minor), s);
        rig.renderSliceTo (1, s);

        for (int v = 0; v < 3; ++v)
            EXPECT_FLOAT_EQ (rig.engine.voices[(size_t) v].ampLevel, row.levelAfterOneSample);

        EXPECT_EQ (rig.engine.voices[0].envStage, row.attackMs == 0.0f ? 1 : 0);
    }
}

TEST (VoiceRendering, AVoiceWaitingForItsStartDelayRendersNothingAndSendsItsNoteOnWhereTheDelayEnds)
{
    VoiceTestRig rig;
    ChordSettings chord = VoiceTestRig::plainChord (minor);
    chord.strumMs = 10.0f; // the second note waits 480 samples
    const VoiceSettings s;
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), chord, s);
    rig.engine.voices[0].active = false;
    rig.engine.voices[2].active = false;

    rig.renderSliceTo (64, s);
    EXPECT_EQ (rig.engine.voices[1].startDelay, 416);
    EXPECT_EQ (rig.engine.voices[1].pendingNote, 63);
    EXPECT_EQ (rig.queue.count, 0);

    rig.renderSliceTo (512, s);
    ASSERT_EQ (rig.queue.count, 1);
    EXPECT_EQ (rig.queue.events[0].sample, 480);
    EXPECT_EQ (rig.queue.events[0].data, 63);

    const auto& dry = rig.buses[0];
    const auto firstSound = std::find_if (dry.begin(), dry.end(), [] (float x) { return x != 0.0f; }) - dry.begin();
    EXPECT_EQ (firstSound, 480);
}

TEST (VoiceRendering, TheLowRootIsLowPassedAt12dBWhenTheChordUsesBandOrHigh)
{
    for (int character = 0; character < 4; ++character)
    {
        for (int type : { band, high })
        {
            SCOPED_TRACE (std::string (characterNames[character]) + typeNames[type]);
            VoiceSettings s;
            s.filterCharacter = character;
            s.filterType = lp12;
            const auto lowRootAsLp12 = renderSlotOnly (s, 0, 0.3);
            const auto upperAsLp12 = renderSlotOnly (s, 1, 0.3);
            s.filterType = type;

            // Slot 0 holds the added low root: it renders exactly as with LP 12; slot 1 does not.
            EXPECT_TRUE (renderSlotOnly (s, 0, 0.3) == lowRootAsLp12);
            EXPECT_FALSE (renderSlotOnly (s, 1, 0.3) == upperAsLp12);
        }
    }
}

TEST (VoiceRendering, TheCutoffStopsAt20HzBelowAndAtTheTopOfTheRangeAbove)
{
    auto render = [] (float cutoffOffset)
    {
        ChordTrigger t = VoiceTestRig::trigger (48, 48);
        t.cutoffOffset = cutoffOffset; // semitones
        return renderChord (VoiceSettings {}, 0.3, 0.0, 48000.0, 48, &t).left;
    };

    const auto open = render (0.0f);
    EXPECT_TRUE (render (-150.0f) == render (-250.0f)); // both far below 20 Hz
    EXPECT_TRUE (render (150.0f) == render (250.0f));   // both far above min(20 kHz, 0.45 fs)
    EXPECT_FALSE (render (-150.0f) == open);
    EXPECT_FALSE (render (150.0f) == open);
}

TEST (VoiceRendering, TheSendBusesCarryTheDrySignalScaledByTheTriggersSends)
{
    VoiceTestRig rig;
    ChordTrigger t = VoiceTestRig::trigger (60, 60);
    t.echoSend = 0.5f;
    t.spaceSend = 0.25f;
    rig.engine.triggerChord (t, ChordSettings {}, VoiceSettings {});
    rig.renderBlocks (4800, VoiceSettings {});

    ASSERT_GT (levels::peak (rig.left, 0, rig.left.size()), 0.01f);

    for (size_t i = 0; i < rig.left.size(); ++i)
    {
        ASSERT_EQ (rig.echoLeft[i], rig.left[i] * 0.5f) << i;
        ASSERT_EQ (rig.spaceLeft[i], rig.left[i] * 0.25f) << i;
    }
}

TEST (VoiceRendering, VoxFormantsFollowTheVowelRowsAndFullColourUsesTheLast)
{
    struct Row
    {
        float color;
        double formants[3]; // Hz
    };

    // COLOR 1 stops at x = 2.999, 99.9 % of the way from row 2 to row 3: never past the last row.
    const Row rows[] = {
        { 0.0f, { 325.0, 700.0, 2530.0 } },
        { 0.5f, { 625.0, 975.0, 2865.0 } },
        { 1.0f, { 800.0 - 400.0 * 0.999, 1150.0 + 550.0 * 0.999, 2900.0 - 300.0 * 0.999 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.color);
        VoiceTestRig rig;
        VoiceSettings s;
        s.source = VoiceSource::vox;
        s.color = row.color;
        rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), ChordSettings {}, s);
        rig.renderSliceTo (64, s);

        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (rig.engine.voxG[(size_t) k], std::tan (juce::MathConstants<double>::pi * row.formants[k] / 48000.0),
                         1e-5 * rig.engine.voxG[(size_t) k]);
    }
}

TEST (VoiceRendering, AReleasedVoiceEndsOnTheFirstSampleBelowTheThreshold)
{
    VoiceTestRig rig;
    const VoiceSettings s;
    rig.engine.triggerChord (VoiceTestRig::trigger (60, 60), VoiceTestRig::plainChord (minor), s);
    rig.renderBlocks (9600, s);
    rig.engine.releaseAllVoices();
    rig.renderBlocks (72000, s);

    const double releaseStep = 1.0 - std::exp (-4.6 / (0.35 * 48000.0)); // per sample, 350 ms

    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE (v);
        const auto& voice = rig.engine.voices[(size_t) v];
        EXPECT_FALSE (voice.active);
        EXPECT_LT (voice.ampLevel, 0.0001f);
        EXPECT_GE (voice.ampLevel, 0.0001 * (1.0 - releaseStep) * 0.9999);
    }
}

TEST (VoiceRendering, LevelStaysTheSameAcrossSampleRatesAndPieceSizes)
{
    for (int source = 0; source < 6; ++source)
    {
        SCOPED_TRACE (sourceNames[source]);
        VoiceSettings s;
        s.source = source;
        const double reference = heldLevelDb (s, 48000.0, 64);

        // Times are in ms and Hz, so the rate changes the level by hundredths of a dB.
        for (double rate : { 44100.0, 88200.0, 96000.0, 192000.0 })
            EXPECT_NEAR (heldLevelDb (s, rate, 64), reference, 0.5) << rate << " Hz";

        // A piece shorter than 16 samples ends in a shorter block, which drifts by its own length:
        // only where the pitch and cutoff are updated moves (VOX, whose formants beat with the
        // drift, showed 0.8 dB when every block drifted a whole block's worth).
        for (int piece : { 1, 7, 63 })
            EXPECT_NEAR (heldLevelDb (s, 48000.0, piece), reference, 0.1) << "pieces of " << piece;
    }
}

TEST (VoiceRendering, TheSameInputGivesTheSameOutputSampleForSample)
{
    for (int source = 0; source < 6; ++source)
    {
        SCOPED_TRACE (sourceNames[source]);
        VoiceSettings s;
        s.source = source;
        s.drift = 1.0f;
        s.noise = 0.4f;
        s.detune = 0.8f;
        ChordSettings chord;
        chord.humanize = 1.0f;
        chord.strumMs = 13.0f;

        auto render = [&] (uint64_t seed)
        {
            VoiceTestRig rig;
            rig.engine.randomState = seed;
            rig.engine.triggerChord (VoiceTestRig::trigger (55, 55), chord, s);
            rig.renderBlocks (6000, s);
            rig.engine.triggerChord (VoiceTestRig::trigger (62, 62), chord, s);
            rig.renderBlocks (6000, s);
            return rig.left;
        };

        const auto first = render (12345);
        EXPECT_TRUE (render (12345) == first);
        EXPECT_FALSE (render (54321) == first); // the draws do reach the sound
    }
}

TEST (VoiceRendering, ExtremeSettingsStayFiniteAndBoundedAndStillEnd)
{
    struct Row
    {
        const char* name;
        void (*apply) (VoiceSettings&);
    };

    const Row rows[] = {
        { "full resonance ladder", [] (VoiceSettings& s) { s.resonance = 1.0f; s.filterCharacter = FilterCharacter::ladder; } },
        { "full resonance acid", [] (VoiceSettings& s) { s.resonance = 1.0f; s.filterCharacter = FilterCharacter::acid; } },
        { "full resonance vintage band", [] (VoiceSettings& s) { s.resonance = 1.0f; s.filterCharacter = FilterCharacter::vintage; s.filterType = band; } },
        { "full resonance clean band", [] (VoiceSettings& s) { s.resonance = 1.0f; s.filterCharacter = FilterCharacter::clean; s.filterType = band; } },
        { "fat and noise", [] (VoiceSettings& s) { s.fat = true; s.noise = 1.0f; } },
        { "open filter, full envelope", [] (VoiceSettings& s) { s.cutoffHz = 18000.0f; s.envAmount = 1.0f; s.modWheel = 1.0f; } },
        { "closed filter, negative envelope", [] (VoiceSettings& s) { s.cutoffHz = 30.0f; s.envAmount = -1.0f; s.moveSemitones = -30.0f; } },
        { "bend, detune and drift at full", [] (VoiceSettings& s) { s.pitchBendSemitones = 2.0f; s.detune = 1.0f; s.drift = 1.0f; } },
        { "organ at full colour", [] (VoiceSettings& s) { s.source = VoiceSource::organ; s.color = 1.0f; s.fat = true; } },
        { "glass at full colour", [] (VoiceSettings& s) { s.source = VoiceSource::glass; s.color = 1.0f; s.resonance = 1.0f; } },
        { "out-of-range choices", [] (VoiceSettings& s) { s.source = 9; s.filterCharacter = -3; s.filterType = 7; } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        VoiceSettings s;
        row.apply (s);
        const auto r = renderChord (s, 0.5, 1.5, 48000.0, 72);

        ASSERT_TRUE (levels::allFinite (r.left) && levels::allFinite (r.right));
        EXPECT_LT (std::max (levels::peak (r.left, 0, r.left.size()), levels::peak (r.right, 0, r.right.size())), 2.0f)
            << "linear peak (2.0 = +6 dBFS)";
        EXPECT_EQ (r.activeAtEnd, 0);
    }
}

//==============================================================================
namespace
{
/** Everything a render leaves: all six buses, the MIDI events and the generator's state. */
struct RenderTrace
{
    std::vector<float> buses;
    std::vector<int> midi;
    uint64_t randomState = 0;

    bool operator== (const RenderTrace&) const = default;
};

/** A busy scenario: strummed, humanized chords with gate lengths and releases, pieces of odd
    lengths (the processor splits at MIDI events), MOVE changing per block. */
RenderTrace renderScenario (const VoiceSettings& base, int variant, bool vectorised)
{
    VoiceSettings s = base;
    double rate = 48000.0;

    if (variant == 1)
    {
        s.fat = true;
        s.noise = 0.5f;
        s.resonance = 0.9f;
        s.width = 0.0f;
        s.glideMs = 80.0f;
        s.playMode = PlayMode::legato;
        s.drift = 1.0f;
    }
    else if (variant == 2)
    {
        s.attackMs = 0.0f;
        s.releaseMs = 30.0f;
        s.cutoffHz = 300.0f;
        s.envAmount = 0.9f;
        s.playMode = PlayMode::mono;
        rate = 44100.0;
    }

    VoiceTestRig rig (rate);
    rig.engine.vectorised = vectorised;
    ChordSettings chord;
    chord.chordType = 2;
    chord.lowRoot = 1;
    chord.strumMs = 3.0f;
    chord.humanize = 0.6f;

    RenderTrace trace;
    int triggers = 0;
    const int pieces[] = { 64, 64, 13, 51, 64, 1, 63, 64, 64, 64 }; // one 512-sample block

    for (int block = 0; block < 40; ++block)
    {
        rig.queue.clear();
        rig.startSlice (0);
        int position = 0;

        for (int piece : pieces)
        {
            if (block % 10 == 0 && position == 128)
            {
                const int id = 40 + triggers;
                rig.engine.triggerChord (VoiceTestRig::trigger (id, 40 + 5 * (triggers % 5), 0.8f,
                                                                triggers % 2 == 1 ? 3000 : -1),
                                         chord, s);
                ++triggers;
            }

            if (block % 10 == 7 && position == 141)
                rig.engine.releaseVoicesForNote (40 + triggers - 1);

            s.moveSemitones = (float) (block % 5) - 2.0f;
            rig.engine.renderPiece (rig.busPointers(), piece, s);
            position += piece;
        }

        for (const auto& bus : rig.buses)
            trace.buses.insert (trace.buses.end(), bus.begin(), bus.end());

        for (int i = 0; i < rig.queue.count; ++i)
        {
            const auto& e = rig.queue.events[(size_t) i];
            trace.midi.insert (trace.midi.end(), { e.sample, e.value, e.type, e.data });
        }
    }

    trace.randomState = rig.engine.randomState;
    return trace;
}

class VectorRenderMatch : public ::testing::TestWithParam<SweepCase>
{
};
} // namespace

// Pieces of up to 64 samples render four voices at a time (SSE2); engine.vectorised = false renders
// the plain voice-by-voice loop. Both must give the same samples, MIDI and draws, bit for bit.
TEST_P (VectorRenderMatch, FourVoicesAtATimeGiveExactlyThePlainLoopsSamplesMidiAndDraws)
{
    const auto [source, character, type] = GetParam();
    VoiceSettings s;
    s.source = source;
    s.filterCharacter = character;
    s.filterType = type;

    for (int variant = 0; variant < 3; ++variant)
    {
        SCOPED_TRACE ("variant " + std::to_string (variant));
        const auto plain = renderScenario (s, variant, false);
        const auto vector = renderScenario (s, variant, true);

        ASSERT_GT (levels::peak (plain.buses, 0, plain.buses.size()), 0.01f); // it did sound
        EXPECT_TRUE (vector.buses == plain.buses);
        EXPECT_EQ (vector.midi, plain.midi);
        EXPECT_EQ (vector.randomState, plain.randomState);
    }
}

INSTANTIATE_TEST_SUITE_P (AllSourcesAndFilters, VectorRenderMatch,
                          ::testing::Combine (::testing::Range (0, 6), ::testing::Range (0, 4), ::testing::Range (0, 4)),
                          [] (const ::testing::TestParamInfo<SweepCase>& row)
                          {
                              return std::string (sourceNames[std::get<0> (row.param)])
                                     + characterNames[std::get<1> (row.param)]
                                     + typeNames[std::get<2> (row.param)];
                          });
