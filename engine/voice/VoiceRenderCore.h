#pragma once

#include "engine/voice/VoiceEngine.h"

#include <algorithm>
#include <cmath>

/** Internal to the voice renderers (VoiceRendering.cpp, VoiceRenderingSimd.cpp): the per-call and
    per-block coefficients that the plain per-voice loop and the four-voice vector loop share, so
    that both compute them with the same operations. */
namespace voicerender
{
using enum VoiceSource::Kind;
using enum FilterCharacter::Kind;
using enum FilterType::Kind;

constexpr float pi = 3.14159265358979323846f;

/* The numbers both renderers use, named once so that the plain loop and the vector loop cannot
   drift apart. */

// Pitch, glide, drift and the filter's coefficients change once per control block of this many
// samples: cheap enough for 80 voices, and fast enough that a glide or sweep shows no steps.
constexpr int controlBlockLength = 16;

// Nothing is rendered at or above this fraction of the rate: oscillator increments, partials,
// formants and the cutoff stay below it, clear of the aliasing near Nyquist.
constexpr float highestFrequencyRatio = 0.45f;

constexpr float voiceEndLevel = VoiceEngine::voiceEndLevel;

// PULSE: the pulse widths' centre at COLOR 0 and its travel to COLOR 1, the PWM LFO's depth and
// the widths' limits (a narrower pulse would vanish under the PolyBLEP corrections).
constexpr float pulseCentreWidth = 0.5f;
constexpr float pulseColorWidth = 0.42f;
constexpr float pwmDepth = 0.07f;
constexpr float pulseMinWidth = 0.06f, pulseMaxWidth = 0.94f;

// ORGAN partial frequency ratios: 0.5 (the sub), then 1, 2, 3, 4, 6, 8.
constexpr float organRatios[7] = { 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f };

// ORGAN key click (a third harmonic burst) and key noise levels.
constexpr float clickRatio = 3.0f, clickLevel = 0.55f;
constexpr float keyNoiseLevel = 0.12f;

// KEYS and GLASS: the FM index in radians times this is the phase offset in cycles (about 1 / 2 pi).
constexpr float indexToCycles = 0.159f;

// KEYS: the index envelope's resting level, and the tine (fourteenth partial) burst.
constexpr float keysIndexFloor = 0.12f;
constexpr float tineRatio = 14.0f, tineLevel = 0.1f;

// GLASS: the modulator's frequency ratio (inharmonic, bell-like) and the index's resting level.
constexpr float glassModulatorRatio = 3.5f;
constexpr float glassIndexFloor = 0.25f;

/** KEYS' FM index at full envelope: brighter with COLOR and with velocity. */
inline float keysIndexScale (float color, float velocity) noexcept
{
    return (2.6f * color + 0.6f) * (0.65f * velocity + 0.35f);
}

/** GLASS' FM index at full envelope: brighter with COLOR and with velocity. */
inline float glassIndexScale (float color, float velocity) noexcept
{
    return (2.4f * color + 0.3f) * (0.6f * velocity + 0.4f);
}

// VOX: the share of the unfiltered oscillators mixed under the formants.
constexpr float voxDryLevel = 0.12f;

// FAT: the drive into the saturator, the gain that brings the driven level back (1 / 1.45), and
// the share of its 150 Hz low-pass added after the filter as a bottom boost.
constexpr float fatDrive = 2.6f;
constexpr float fatMakeupGain = 0.6896551f;
constexpr float fatBoost = 0.45f;

// LADDER and ACID: the level into the feedback saturator (divided out after it).
constexpr float ladderDrive = 0.7f;

// VINTAGE LP 24: the damping of the first of its two stages, 1 / (2 x 0.5412), the Q of a
// fourth-order Butterworth's first pair (the second stage's damping follows the resonance).
constexpr float vintageLp24FirstDamping = 0.9238729f;

/** Per-sample state-variable stage coefficients: a1, a2, a3 of g and damping k. */
struct SvfCoefficients
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

    void set (float g, float k) noexcept
    {
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
};

/** Everything that depends only on the settings and the rate: computed once per renderPiece call. */
struct CallCoefficients
{
    int source = analog;
    int character = ladder;
    float fs = 44100.0f;
    float attackStep = 1.0f;
    float decayCoefficient = 0.0f, releaseCoefficient = 0.0f, snapCoefficient = 0.0f;
    float glideCoefficient = 1.0f, driftCoefficient = 0.0f; // per whole control block
    float glideRate = 0.0f, driftRate = 0.0f; // per sample, for the shorter block that ends a piece
    float cutoffNote = 69.0f;
    float widthP = 1.0f, widthQ = 0.5f;
    float spread = 0.0f;
    float ladderAmount = 0.0f, resonanceQ = 0.6f, cleanDamping = 2.0f;
    float ladderFeedback = 0.0f, ladderGain = 1.0f; // fb and the LADDER/ACID output gain
    float vintageK0 = 0.0f, vintageK1 = 0.0f;       // k[0] for every type but LP 24, and k[1]
    float noiseAmount = 0.0f;
    float fatCoefficient = 0.0f;
    float keysIndexCoefficient = 0.0f, glassIndexCoefficient = 0.0f;
    float tineDecay = 0.0f, clickDecay = 0.0f, keyNoiseDecay = 0.0f;
    float organWeights[7] {};
    float color = 0.0f;
    float partialLimit = 0.0f; // highestFrequencyRatio x fs: nothing sounds at or above it
    float cutoffCeiling = 20000.0f;
    SvfCoefficients formants[3];
    float formantScale[3] {}; // 3 x gain x damping
};

CallCoefficients makeCallCoefficients (const VoiceSettings& s, double sampleRate, const VoiceEngine& engine) noexcept;

/** The filter as one voice uses it in this call (the low root may be filtered differently). */
struct VoiceFilter
{
    int type = lp24;
    float compensation = 1.0f; // o
    float outputTableGain = 1.0f;
};

VoiceFilter resolveFilter (const VoiceSettings& s, int character, const CallCoefficients& c, bool isLowRoot) noexcept;

/** What a control block of one voice uses: pitch increments, cutoff and the filter's coefficients. */
struct BlockCoefficients
{
    float inc1 = 0.0f, inc2 = 0.0f;
    float g = 0.0f;                                     // tan (pi fc / fs)
    float g0 = 0.0f, g1 = 0.0f, g2 = 0.0f, g3 = 0.0f, gTotal = 0.0f; // LADDER and ACID
    SvfCoefficients cleanPre, cleanMain;                // CLEAN
    bool tineAllowed = false, glassModulatorAllowed = false, clickAllowed = false;
    int organPartials = 1; // partials 1..6 below the limit; the ratios rise, so they form a prefix
};

/** The once-per-block update of one voice: glide, drift (with its engine draws), pitch and cutoff.
    A block shorter than controlBlockLength (the end of a piece cut by the host's block, a MIDI event
    or a step) glides, drifts and counts down by its own length, so that their speeds and the draws
    do not depend on where the pieces were cut. */
inline BlockCoefficients updateBlock (VoiceEngine& engine, Voice& voice, const VoiceSettings& s,
                                      const CallCoefficients& c, int type, float filterEnvLevel,
                                      int blockLength) noexcept
{
    const float fs = c.fs;
    const bool wholeBlock = blockLength == controlBlockLength;
    const float glide = wholeBlock || c.glideCoefficient >= 1.0f
                            ? c.glideCoefficient
                            : 1.0f - std::exp (-c.glideRate * (float) blockLength);
    const float drift = wholeBlock ? c.driftCoefficient : 1.0f - std::exp (-c.driftRate * (float) blockLength);

    voice.currentNote += (voice.targetNote - voice.currentNote) * glide;

    // A new drift target falls due within this block: draw it now, and count the next one from
    // when this one fell due rather than from the block's start, so that the draws keep their
    // places among the chords however the blocks are cut.
    if (voice.driftCountdown < blockLength)
    {
        const int blocks = (int) ((engine.nextRandom() * 0.35f + 0.25f) * fs * (1.0f / controlBlockLength));
        voice.driftCountdown += blocks * controlBlockLength;
        voice.drift1Target = engine.nextSignedRandom() * 7.0f * s.drift;
        voice.drift2Target = engine.nextSignedRandom() * 7.0f * s.drift;
        voice.driftCutoffTarget = engine.nextSignedRandom() * 1.5f * s.drift;
    }

    voice.driftCountdown -= blockLength;

    voice.drift1 += (voice.drift1Target - voice.drift1) * drift;
    voice.drift2 += (voice.drift2Target - voice.drift2) * drift;
    voice.driftCutoff += (voice.driftCutoffTarget - voice.driftCutoff) * drift;

    BlockCoefficients b;
    const float base = s.pitchBendSemitones + voice.currentNote + voice.detuneCents * 0.01f;
    const float f1 = voicedsp::noteToHz (base + (voice.drift1 - c.spread / 2.0f) * 0.01f);
    const float f2 = voicedsp::noteToHz (base + (voice.drift2 + c.spread / 2.0f) * 0.01f);
    b.inc1 = std::clamp (f1 / fs, 0.0f, highestFrequencyRatio);
    b.inc2 = std::clamp (f2 / fs, 0.0f, highestFrequencyRatio);

    const float filterNote = (voice.lowRootOffset + voice.currentNote - 60.0f) * 0.5f + c.cutoffNote
                             + s.envAmount * filterEnvLevel * 60.0f
                             - (1.0f - voice.velocity) * s.velocityAmount * 30.0f + s.moveSemitones
                             + s.modWheel * 36.0f + voice.cutoffOffset + voice.driftCutoff;
    float fc = voicedsp::noteToHz (filterNote);
    fc = fc < 20.0f ? 20.0f : std::min (fc, c.cutoffCeiling);
    const float g = std::tan (pi * fc / fs);
    b.g = g;

    if (c.character == ladder || c.character == acid)
    {
        const float k = c.character == acid ? 2.0f : 1.0f;
        b.g0 = k * g / (k * g + 1.0f);
        b.g1 = b.g2 = b.g3 = g / (g + 1.0f);
        b.gTotal = b.g0 * b.g1 * b.g2 * b.g3;
    }
    else if (c.character == vintage)
    {
        voice.vintage.g = g;
        voice.vintage.k[0] = type == lp24 ? vintageLp24FirstDamping : c.vintageK0;
        voice.vintage.k[1] = c.vintageK1;
    }
    else
    {
        if (type == lp24)
            b.cleanPre.set (g, 1.414f);

        b.cleanMain.set (g, c.cleanDamping);
    }

    b.tineAllowed = tineRatio * f1 < c.partialLimit;
    b.glassModulatorAllowed = glassModulatorRatio * f1 < c.partialLimit;
    b.clickAllowed = clickRatio * f1 < c.partialLimit;

    while (b.organPartials < 7 && organRatios[b.organPartials] * f1 < c.partialLimit)
        ++b.organPartials;

    return b;
}

/** The signal-independent part of one sample: gate length, amplitude envelope, filter envelope.
    The envelope stage and the remaining length are the caller's copies of the voice's fields
    (a release writes the voice and the copies). Returns false when the voice ended on this
    sample: nothing is written for it. */
inline bool stepEnvelopes (VoiceEngine& engine, Voice& voice, int voiceIndex, int sampleIndex,
                           const VoiceSettings& s, const CallCoefficients& c, int& envStage, int& remainingLength,
                           float& ampLevel, float& filterEnvLevel, float& filterEnvRising) noexcept
{
    if (remainingLength > 0)
    {
        remainingLength -= 1;

        if (remainingLength == 0 && ! voice.released)
        {
            voice.remainingLength = 0;
            engine.releaseVoice (voiceIndex, engine.pieceStartTime() + sampleIndex);
            envStage = voice.envStage;
        }
    }

    if (envStage == 0)
    {
        ampLevel += c.attackStep;

        if (ampLevel >= 1.0f)
        {
            ampLevel = 1.0f;
            envStage = 1;
        }
    }
    else if (envStage == 1)
    {
        ampLevel += (s.sustain - ampLevel) * c.decayCoefficient;
    }
    else
    {
        ampLevel -= ampLevel * c.releaseCoefficient;

        if (ampLevel < voiceEndLevel)
        {
            voice.active = false;
            return false;
        }
    }

    if (filterEnvRising > 0.5f)
    {
        filterEnvLevel += c.attackStep;

        if (filterEnvLevel >= 1.0f)
        {
            filterEnvLevel = 1.0f;
            filterEnvRising = 0.0f;
        }
    }
    else
    {
        filterEnvLevel -= filterEnvLevel * c.snapCoefficient;
    }

    return true;
}

/** The vector renderer's input for one voice and one piece of at most maxSamples samples. */
struct VoicePlan
{
    static constexpr int maxSamples = VoiceEngine::pieceLength;
    static_assert (maxSamples % controlBlockLength == 0, "a plan holds whole control blocks");
    static constexpr int maxBlocks = maxSamples / controlBlockLength;

    int voiceIndex = 0;
    int first = 0;        // the first sample it renders (after its start delay)
    int end = 0;          // one past the last sample it renders
    int blockCount = 0;   // blocks start at first, first + controlBlockLength, ...
    BlockCoefficients blocks[maxBlocks];
    VoiceFilter filter;
    float amp[maxSamples]; // the amplitude envelope after each sample's step
};

/** Runs the signal-independent part of a call for one voice: draws, releases, MIDI, envelopes. */
void planVoice (VoiceEngine& engine, Voice& voice, int voiceIndex, int first, int count, const VoiceSettings& s,
                const CallCoefficients& c, VoicePlan& plan) noexcept;

#if defined(__SSE2__)
constexpr bool hasVectorRenderer = true;
#else
constexpr bool hasVectorRenderer = false;
#endif

constexpr int maxGroupSize = 4; // voices rendered together: the four lanes of an SSE2 register

/** Renders up to four planned voices together, adding into the buses in voice order; sinePairs is
    voicedsp::sineSlopeTable(). */
void renderVoiceGroup (VoiceEngine& engine, const VoicePlan* const* plans, int planCount, const Buses& out,
                       const VoiceSettings& s, const CallCoefficients& c, const float* sinePairs) noexcept;
} // namespace voicerender
