#include "engine/effects/SpaceReverb.h"

#include "engine/dsp/DspMath.h"
#include "engine/dsp/LineView.h"
#include "engine/dsp/Phasor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Keeps a short loop over the eight lines rolled: GCC then does four lines per instruction instead
// of unrolling it into scalar code. Every lane computes exactly what the scalar code would.
#if defined(__GNUC__) && ! defined(__clang__)
    #define PLINKWELL_VECTOR_LOOP _Pragma ("GCC unroll 1")
#else
    #define PLINKWELL_VECTOR_LOOP
#endif

// The sample loop's stages are inlined into it whatever the compiler's size estimate: out of line,
// every store into a line could alias a stage's state, which then goes back to memory each sample.
#if defined(__GNUC__)
    #define PLINKWELL_STAGE_INLINE [[gnu::always_inline]] inline
    #define PLINKWELL_LAMBDA_INLINE __attribute__ ((always_inline))
#else
    #define PLINKWELL_STAGE_INLINE inline
    #define PLINKWELL_LAMBDA_INLINE
#endif

namespace
{
using dsp::clampToRange;
using dsp::LineView;
using dsp::ReadPoint;
using dsp::accumulateLinearReads;
using dsp::allpassBlock;
using dsp::linearReads;
using dsp::sanitise;
using dsp::saturate;
using dsp::nextRandomBits;
using dsp::nextRandomFloat;
using dsp::nextRandomInt;
constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float invSqrt8 = 0.35355338f;

// A shimmer, bloom or early level at or under this counts as off, and its stage is skipped.
constexpr float amountOff = 0.001f;

// The vintage quantiser rounds to steps: a difference however small can tip a sample into the next
// one, so a rest that the next sound meets must be far smaller than the usual silence for that
// to stay out of reach.
constexpr float vintageSilenceLevel = 1.0e-20f;

static_assert (allpassBDelayMs (1.0f, 1.0f) == 0.61f * 1.0f + 0.7f, "allpass B's float constants are the literals");

constexpr ReverbModeRow reverbModes[6] = {
    { // PLATE
      .lineMs = { 19.1f, 22.7f, 25.3f, 28.9f, 31.7f, 35.3f, 38.9f, 43.1f },
      .allpassMs = { 4.1f, 5.3f, 6.1f, 7.3f, 4.7f, 5.9f, 6.7f, 7.9f }, .allpassGain = 0.62f,
      .diffuserCount = 4, .diffuserMs = { 4.77f, 3.59f, 12.73f, 9.3f, 0.0f, 0.0f }, .diffuserGain = 0.75f,
      .lowCutHz = 140.0f, .decayScale = 0.85f, .highDecayScale = 0.95f, .modulationDepthMs = 0.35f,
      .bloom = 0.0f, .shimmer = 0.0f, .earlyLevel = 0.35f, .earlyFirstMs = 1.5f, .earlyLastMs = 28.0f, .outputLevel = 1.0f },
    { // HALL
      .lineMs = { 31.3f, 37.1f, 41.9f, 47.3f, 53.9f, 61.1f, 67.7f, 73.3f },
      .allpassMs = { 6.1f, 7.9f, 9.7f, 11.3f, 6.7f, 8.9f, 10.3f, 12.7f }, .allpassGain = 0.58f,
      .diffuserCount = 4, .diffuserMs = { 5.9f, 4.3f, 15.1f, 11.3f, 0.0f, 0.0f }, .diffuserGain = 0.7f,
      .lowCutHz = 90.0f, .decayScale = 1.15f, .highDecayScale = 0.8f, .modulationDepthMs = 0.6f,
      .bloom = 0.0f, .shimmer = 0.0f, .earlyLevel = 0.45f, .earlyFirstMs = 7.0f, .earlyLastMs = 80.0f, .outputLevel = 1.0f },
    { // CLOUD
      .lineMs = { 41.3f, 47.9f, 55.1f, 63.7f, 71.3f, 79.9f, 89.1f, 97.3f },
      .allpassMs = { 9.1f, 11.3f, 13.7f, 15.9f, 10.7f, 12.9f, 14.3f, 17.1f }, .allpassGain = 0.64f,
      .diffuserCount = 6, .diffuserMs = { 7.1f, 5.3f, 17.9f, 13.1f, 23.7f, 29.3f }, .diffuserGain = 0.78f,
      .lowCutHz = 150.0f, .decayScale = 1.0f, .highDecayScale = 0.7f, .modulationDepthMs = 1.0f,
      .bloom = 0.2f, .shimmer = 0.0f, .earlyLevel = 0.08f, .earlyFirstMs = 10.0f, .earlyLastMs = 60.0f, .outputLevel = 1.0f },
    { // BLOOM
      .lineMs = { 33.1f, 40.3f, 46.1f, 52.7f, 59.9f, 67.3f, 74.9f, 81.7f },
      .allpassMs = { 7.3f, 9.1f, 10.9f, 12.1f, 8.3f, 10.3f, 13.1f, 14.9f }, .allpassGain = 0.6f,
      .diffuserCount = 4, .diffuserMs = { 6.3f, 4.9f, 16.1f, 12.7f, 0.0f, 0.0f }, .diffuserGain = 0.7f,
      .lowCutHz = 110.0f, .decayScale = 1.1f, .highDecayScale = 0.8f, .modulationDepthMs = 0.7f,
      .bloom = 0.75f, .shimmer = 0.0f, .earlyLevel = 0.15f, .earlyFirstMs = 10.0f, .earlyLastMs = 70.0f, .outputLevel = 1.0f },
    { // SHIMMER
      .lineMs = { 39.1f, 45.7f, 52.3f, 60.7f, 67.9f, 75.1f, 84.7f, 92.3f },
      .allpassMs = { 8.7f, 10.9f, 12.7f, 14.9f, 9.9f, 12.1f, 13.7f, 16.3f }, .allpassGain = 0.62f,
      .diffuserCount = 6, .diffuserMs = { 7.1f, 5.3f, 17.9f, 13.1f, 23.7f, 29.3f }, .diffuserGain = 0.76f,
      .lowCutHz = 180.0f, .decayScale = 0.9f, .highDecayScale = 0.85f, .modulationDepthMs = 0.8f,
      .bloom = 0.25f, .shimmer = 0.5f, .earlyLevel = 0.05f, .earlyFirstMs = 10.0f, .earlyLastMs = 60.0f, .outputLevel = 1.0f },
    { // ABYSS
      .lineMs = { 83.1f, 97.3f, 113.9f, 127.1f, 149.3f, 167.9f, 191.3f, 211.7f },
      .allpassMs = { 13.1f, 17.3f, 19.9f, 23.7f, 15.7f, 21.1f, 25.3f, 29.9f }, .allpassGain = 0.66f,
      .diffuserCount = 6, .diffuserMs = { 11.3f, 8.9f, 23.9f, 17.3f, 31.1f, 41.3f }, .diffuserGain = 0.8f,
      .lowCutHz = 70.0f, .decayScale = 1.25f, .highDecayScale = 0.6f, .modulationDepthMs = 2.4f,
      .bloom = 0.4f, .shimmer = 0.0f, .earlyLevel = 0.0f, .earlyFirstMs = 10.0f, .earlyLastMs = 60.0f, .outputLevel = 1.0f },
};

struct VintageRow
{
    float lowpassHz;
    float holdRateHz; // 0: no sample-and-hold
    int bits;         // 0: no quantisation
    float highDecayFactor;
    float modulationFactor;
};

constexpr VintageRow vintageModes[4] = {
    { .lowpassHz = 20000.0f, .holdRateHz = 0.0f, .bits = 0, .highDecayFactor = 1.0f, .modulationFactor = 1.0f },      // OFF
    { .lowpassHz = 12000.0f, .holdRateHz = 32000.0f, .bits = 16, .highDecayFactor = 0.9f, .modulationFactor = 1.2f }, // SUBTLE
    { .lowpassHz = 8500.0f, .holdRateHz = 24000.0f, .bits = 13, .highDecayFactor = 0.78f, .modulationFactor = 1.5f }, // OLD
    { .lowpassHz = 6000.0f, .holdRateHz = 15000.0f, .bits = 11, .highDecayFactor = 0.62f, .modulationFactor = 2.0f }, // EXTREME
};

constexpr float slowLfoHz[8] = { 0.13f, 0.19f, 0.23f, 0.31f, 0.37f, 0.43f, 0.53f, 0.67f };
constexpr float fastLfoHz[8] = { 1.1f, 1.37f, 1.61f, 1.9f, 2.3f, 2.7f, 0.93f, 1.73f };

int clampMode (int mode) noexcept
{
    return std::clamp<int> (mode, SpaceMode::plate, SpaceMode::abyss);
}

int clampVintage (int vintage) noexcept
{
    return std::clamp<int> (vintage, SpaceVintage::off, SpaceVintage::extreme);
}

void prepareStage (RingBuffer& buffer, double rate, double seconds)
{
    // At least 16 + seconds x rate samples, so that the longest modulated read stays inside.
    buffer.prepare (8 + (int) (seconds * rate));
}

// Butterflies (a, b) -> (a + b, a - b) at strides 1, 2 and 4, written out so that the sample loop
// inlines them.
inline void walshHadamard8 (float* values) noexcept
{
    const auto butterfly = [values] (int i, int j)
    {
        const float a = values[i];
        const float b = values[j];
        values[i] = a + b;
        values[j] = a - b;
    };
    butterfly (0, 1);
    butterfly (2, 3);
    butterfly (4, 5);
    butterfly (6, 7);
    butterfly (0, 2);
    butterfly (1, 3);
    butterfly (4, 6);
    butterfly (5, 7);
    butterfly (0, 4);
    butterfly (1, 5);
    butterfly (2, 6);
    butterfly (3, 7);

    for (int j = 0; j < 8; ++j)
        values[j] *= invSqrt8;
}

/** One sample's turn of the eight lines' slow and fast (cos, sin) phasors. */
inline void turnLinePhasors (float* slowC, float* slowS, const float* slowStepC, const float* slowStepS,
                             float* fastC, float* fastS, const float* fastStepC, const float* fastStepS) noexcept
{
    PLINKWELL_VECTOR_LOOP
    for (int i = 0; i < 8; ++i)
    {
        dsp::turnPhasor (slowC[i], slowS[i], slowStepC[i], slowStepS[i]);
        dsp::turnPhasor (fastC[i], fastS[i], fastStepC[i], fastStepS[i]);
    }
}

/** One sample of the eight drift countdowns: each that runs out draws its next interval and target. */
inline void countDownDrifts (int* countdown, uint64_t* randomState, const int* interval, float* target) noexcept
{
    int due = 0;
    PLINKWELL_VECTOR_LOOP
    for (int i = 0; i < 8; ++i)
        due |= (--countdown[i] <= 0) ? 1 : 0;
    if (due != 0)
        for (int i = 0; i < 8; ++i)
            if (countdown[i] <= 0)
            {
                countdown[i] = nextRandomInt (randomState[i], interval[i]) + interval[i] / 2;
                target[i] = 2.0f * nextRandomFloat (randomState[i]) - 1.0f;
            }
}

/** Turning by multiplication slowly changes the phasors' length: this restores it. */
inline void normaliseLinePhasors (ReverbLineModulators& m) noexcept
{
    for (int i = 0; i < 8; ++i)
    {
        dsp::normalisePhasor (m.slowCos[i], m.slowSin[i]);
        dsp::normalisePhasor (m.fastCos[i], m.fastSin[i]);
    }
}

/** One sample's turn of every line's phasors, renormalised on their countdown. */
inline void turnLineLfos (ReverbLineModulators& m) noexcept
{
    turnLinePhasors (m.slowCos, m.slowSin, m.slowStepCos, m.slowStepSin, m.fastCos, m.fastSin, m.fastStepCos, m.fastStepSin);
    if (m.renormalise.due())
        normaliseLinePhasors (m);
}

/** One sample of every line's modulators: the phasors turn and the drift countdowns run down. */
inline void turnLineModulators (ReverbLineModulators& m) noexcept
{
    turnLineLfos (m);
    countDownDrifts (m.driftCountdown, m.driftRandomState, m.driftInterval, m.driftTarget);
}

/** One sample of every line's drift glide. */
inline void glideDrifts (ReverbLineModulators& m) noexcept
{
    PLINKWELL_VECTOR_LOOP
    for (int i = 0; i < 8; ++i)
        m.driftValue[i] += (m.driftTarget[i] - m.driftValue[i]) * m.driftCoefficient[i];
}

/** The vintage sample-and-hold's phase step per sample; 0 without a hold. */
float holdIncrementOf (const VintageRow& vintage, float fs) noexcept
{
    return (vintage.holdRateHz > 0.0f && vintage.holdRateHz < fs) ? vintage.holdRateHz / fs : 0.0f;
}

/** The shimmer's read sweep per sample: its 90 ms window once. */
float shimmerStepOf (float fs) noexcept
{
    return 1.0f / (0.09f * fs);
}

} // namespace

//==============================================================================
const ReverbModeRow& reverbModeTable (int mode) noexcept
{
    return reverbModes[clampMode (mode)];
}

float vintageHighDecayFactor (int vintage) noexcept
{
    return vintageModes[clampVintage (vintage)].highDecayFactor;
}

float vintageQuantize (float levels, float x) noexcept
{
    const float q = std::round (std::sqrt (std::abs (x)) * levels) / levels;
    return std::copysign (q * q, x);
}

void hadamard8 (float* values) noexcept
{
    walshHadamard8 (values);
}

//==============================================================================
struct SpaceReverb::CallSettings
{
    const ReverbModeRow* row = nullptr;
    int vintage = 0;
    float fs = 44100.0f;

    float preDelayTarget = 0.0f;
    float lowCut = 0.0f, tone = 0.0f, vintageLowpass = 0.0f, networkLowCut = 0.0f, outputLowCut = 0.0f;
    float shimmerHighpass = 0.0f, shimmerLowpass = 0.0f;
    float delayGlide = 0.0f, amountGlide = 0.0f, fadeGlide = 0.0f;
    float outputGain = 1.0f;
    float holdIncrement = 0.0f, levels = 0.0f;
    float modulationSamples = 0.0f; // depth of the line modulation at full swing

    float dampCoefficient[8] {}, feedbackGain[8] {};
    float earlyDelayLeft[12] {}, earlyDelayRight[12] {};
    float lineTarget[8] {}, allpassATarget[8] {}, allpassBTarget[8] {};
    float diffuserTargetLeft[6] {}, diffuserTargetRight[6] {};
    float bloomTarget[3] {};
};

SpaceReverb::SpaceReverb()
{
    ReverbLineModulators& m = modulators;
    for (int i = 0; i < 8; ++i)
    {
        m.slowCos[i] = m.fastCos[i] = m.slowStepCos[i] = m.fastStepCos[i] = 1.0f;
        m.slowSin[i] = m.fastSin[i] = m.slowStepSin[i] = m.fastStepSin[i] = 0.0f;
        m.driftInterval[i] = 1;
    }
}

void SpaceReverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const float fs = (float) newSampleRate;

    preDelayLeft.prepare (8 + (int) (0.4 * newSampleRate));
    preDelayRight.prepare (8 + (int) (0.4 * newSampleRate));

    for (int j = 0; j < 6; ++j)
    {
        prepareStage (diffusersLeft[j].buffer, newSampleRate, 0.07);
        prepareStage (diffusersRight[j].buffer, newSampleRate, 0.07);
    }
    for (auto& stage : bloomStages)
        prepareStage (stage.buffer, newSampleRate, 0.24);
    for (int i = 0; i < 8; ++i)
    {
        prepareStage (lines[i], newSampleRate, 0.34);
        prepareStage (allpassA[i].buffer, newSampleRate, 0.052);
        prepareStage (allpassB[i].buffer, newSampleRate, 0.036);
    }
    for (int j = 0; j < 2; ++j)
    {
        prepareStage (outputAllpassLeft[j].buffer, newSampleRate, 0.008);
        prepareStage (outputAllpassRight[j].buffer, newSampleRate, 0.008);
    }
    shimmerLine.prepare (8 + (int) (0.12 * newSampleRate));

    longestLine = std::max (preDelayLeft.size(), shimmerLine.size());
    for (int j = 0; j < 6; ++j)
        longestLine = std::max ({ longestLine, (int64_t) diffusersLeft[j].buffer.size(), (int64_t) diffusersRight[j].buffer.size() });
    for (const auto& stage : bloomStages)
        longestLine = std::max (longestLine, (int64_t) stage.buffer.size());
    for (int i = 0; i < 8; ++i)
        longestLine = std::max ({ longestLine, (int64_t) lines[i].size(), (int64_t) allpassA[i].buffer.size(),
                                  (int64_t) allpassB[i].buffer.size() });
    for (int j = 0; j < 2; ++j)
        longestLine = std::max ({ longestLine, (int64_t) outputAllpassLeft[j].buffer.size(),
                                  (int64_t) outputAllpassRight[j].buffer.size() });

    ReverbLineModulators& m = modulators;
    for (int i = 0; i < 8; ++i)
    {
        dsp::startPhasor (0.7f * (float) i, twoPi * slowLfoHz[i] / fs, m.slowCos[i], m.slowSin[i], m.slowStepCos[i], m.slowStepSin[i]);
        dsp::startPhasor (1.9f * (float) i, twoPi * fastLfoHz[i] / fs, m.fastCos[i], m.fastSin[i], m.fastStepCos[i], m.fastStepSin[i]);

        m.driftValue[i] = m.driftTarget[i] = 0.0f;
        m.driftCountdown[i] = 0;
        m.driftInterval[i] = std::max (1, (int) (newSampleRate / 0.4));
        m.driftCoefficient[i] = dsp::smoothingCoefficient (1.25f, fs);
        m.driftRandomState[i] = (uint64_t) (i + 101); // the same tail after every prepare
    }
    m.renormalise = {};

    clear();
}

void SpaceReverb::clear() noexcept
{
    preDelayLeft.clear();
    preDelayRight.clear();
    for (int j = 0; j < 6; ++j)
    {
        diffusersLeft[j].buffer.clear();
        diffusersRight[j].buffer.clear();
    }
    for (auto& stage : bloomStages)
        stage.buffer.clear();
    for (int i = 0; i < 8; ++i)
    {
        lines[i].clear();
        allpassA[i].buffer.clear();
        allpassB[i].buffer.clear();
        dampState[i] = 0.0f;
        lowCutState[i] = 0.0f;
    }
    for (int j = 0; j < 2; ++j)
    {
        outputAllpassLeft[j].buffer.clear();
        outputAllpassRight[j].buffer.clear();
    }
    shimmerLine.clear();
    shimmerPhase = shimmerHighpass = shimmerLowpass = shimmerOutput = 0.0f;

    for (int c = 0; c < 2; ++c)
    {
        vintageInput[c][0] = vintageInput[c][1] = 0.0f;
        vintageOutput[c][0] = vintageOutput[c][1] = 0.0f;
        inputLowCut[c] = inputTone[c] = outputLowCut[c] = 0.0f;
    }
    holdPhase = heldLeft = heldRight = 0.0f;

    currentMode = -1;
    configured = false;

    // Every line now holds silence as far back as it reaches.
    quietRun = longestLine;
    wake();
}

void SpaceReverb::configureMode (const SpaceParams& params) noexcept
{
    wake();

    for (int i = 0; i < 8; ++i)
    {
        lines[i].clear();
        allpassA[i].buffer.clear();
        allpassB[i].buffer.clear();
        dampState[i] = 0.0f;
        lowCutState[i] = 0.0f;
    }
    for (int j = 0; j < 6; ++j)
    {
        diffusersLeft[j].buffer.clear();
        diffusersRight[j].buffer.clear();
    }
    for (auto& stage : bloomStages)
        stage.buffer.clear();
    shimmerLine.clear();
    shimmerHighpass = shimmerLowpass = shimmerOutput = 0.0f;

    currentMode = clampMode (params.mode);
    const ReverbModeRow& row = reverbModes[currentMode];
    const float s = reverbSizeScale (params.size);
    const float fs = (float) sampleRate;

    for (int i = 0; i < 8; ++i)
    {
        lineDelay[i] = s * row.lineMs[i] * fs / 1000.0f;
        allpassA[i].delay = s * row.allpassMs[i] * fs / 1000.0f;
        allpassB[i].delay = allpassBDelayMs (row.allpassMs[i], s) * fs / 1000.0f;
    }
    for (int j = 0; j < 6; ++j)
    {
        diffusersLeft[j].delay = s * row.diffuserMs[j] * fs / 1000.0f;
        diffusersRight[j].delay = diffusersLeft[j].delay * rightDiffuserStretch;
    }
    for (int j = 0; j < 3; ++j)
        bloomStages[j].delay = s * bloomStageMs[j] * fs / 1000.0f;

    // Early reflections: times spread toward the end of the window, gains falling by 0.82 per tap.
    uint64_t randomState = (uint64_t) (currentMode + 777);
    const float span = row.earlyLastMs - row.earlyFirstMs;
    for (int i = 0; i < 12; ++i)
    {
        const float g = std::pow (0.82f, (float) i);
        const float base = std::pow (((float) i + 0.5f) / 12.0f, 1.35f);
        earlyTimeLeft[i] = row.earlyFirstMs
                           + span * clampToRange ((nextRandomFloat (randomState) - 0.5f) * 0.06f + base, 0.0f, 1.0f);
        earlyTimeRight[i] = row.earlyFirstMs
                            + span * clampToRange ((nextRandomFloat (randomState) - 0.5f) * 0.06f + base, 0.0f, 1.0f) * 1.07f;
        earlyGainLeft[i] = (nextRandomFloat (randomState) * 0.4f + 0.6f) * g;
        earlyGainRight[i] = (nextRandomFloat (randomState) * 0.4f + 0.6f) * g;
        if ((i & 1) != 0)
            earlyGainLeft[i] = -earlyGainLeft[i];
        if ((i & 2) != 0)
            earlyGainRight[i] = -earlyGainRight[i];
    }

    shimmerAmount = row.shimmer;
    bloomAmount = row.bloom;
    earlyAmount = row.earlyLevel;
}

void SpaceReverb::computeCallSettings (CallSettings& cs, const SpaceParams& params) const noexcept
{
    const ReverbModeRow& row = reverbModes[currentMode];
    const VintageRow& vintage = vintageModes[clampVintage (params.vintage)];
    const float fs = (float) sampleRate;
    const float T = reverbDecaySeconds (params.decaySeconds);
    const float t = clampToRange (params.tone, 0.0f, 1.0f);
    const float s = reverbSizeScale (params.size);

    cs.row = &row;
    cs.vintage = clampVintage (params.vintage);
    cs.fs = fs;
    cs.preDelayTarget = clampToRange (params.predelayMs, 0.0f, longestPreDelayMs) * fs / 1000.0f;

    cs.lowCut = dsp::onePoleCoefficient (row.lowCutHz, fs);
    cs.tone = dsp::onePoleCoefficient (std::min (5000.0f + 13000.0f * t, vintage.lowpassHz), fs);
    cs.vintageLowpass = dsp::onePoleCoefficient (vintage.lowpassHz, fs);
    cs.networkLowCut = dsp::onePoleCoefficient (networkLowCutHz, fs);
    cs.outputLowCut = dsp::onePoleCoefficient (0.6f * row.lowCutHz, fs);
    cs.shimmerHighpass = dsp::onePoleCoefficient (380.0f, fs);
    cs.shimmerLowpass = dsp::onePoleCoefficient (7000.0f, fs);
    cs.delayGlide = dsp::smoothingCoefficient (0.3f, fs);
    cs.amountGlide = dsp::smoothingCoefficient (0.05f, fs);
    cs.fadeGlide = dsp::smoothingCoefficient (0.012f, fs);

    cs.outputGain = reverbOutputGain (row, T);
    cs.holdIncrement = holdIncrementOf (vintage, fs);
    cs.levels = vintage.bits > 0 ? std::exp2 ((float) (vintage.bits - 1)) : 0.0f;
    cs.modulationSamples = row.modulationDepthMs * vintage.modulationFactor * fs / 1000.0f;

    // Per-line gains for a low-frequency decay of T x decayScale to -60 dB, and a one-pole damping
    // whose high-frequency decay is shorter by the ratio r, from the lines' current lengths.
    const float r = reverbHighDecayRatio (row, params.tone, params.vintage);
    for (int i = 0; i < 8; ++i)
    {
        const auto line = reverbLineDecay (row, T, fs, lineDelay[i] + allpassA[i].delay + allpassB[i].delay, r);
        cs.dampCoefficient[i] = line.damping;
        cs.feedbackGain[i] = (1.0f - line.damping) * line.gain;
    }

    for (int j = 0; j < 12; ++j)
    {
        cs.earlyDelayLeft[j] = earlyTimeLeft[j] * s * fs / 1000.0f;
        cs.earlyDelayRight[j] = earlyTimeRight[j] * s * fs / 1000.0f;
    }

    for (int i = 0; i < 8; ++i)
    {
        cs.lineTarget[i] = s * row.lineMs[i] * fs / 1000.0f;
        cs.allpassATarget[i] = s * row.allpassMs[i] * fs / 1000.0f;
        cs.allpassBTarget[i] = allpassBDelayMs (row.allpassMs[i], s) * fs / 1000.0f;
    }
    for (int j = 0; j < 6; ++j)
    {
        cs.diffuserTargetLeft[j] = s * row.diffuserMs[j] * fs / 1000.0f;
        cs.diffuserTargetRight[j] = cs.diffuserTargetLeft[j] * rightDiffuserStretch;
    }
    for (int j = 0; j < 3; ++j)
        cs.bloomTarget[j] = s * bloomStageMs[j] * fs / 1000.0f;
}

void SpaceReverb::sleep (int n) noexcept
{
    // Only what runs free of the sound moves on, step by step as a running reverb moves it, so that
    // the next sound meets the modulation, the hold and the shimmer sweep where it would have: the
    // line phasors and drifts, the sample-and-hold's phase and the shimmer's read sweep.
    ReverbLineModulators m = modulators;

    for (int k = 0; k < n;)
    {
        // Until a countdown runs out, the samples only turn and glide.
        int run = n - k;
        for (int i = 0; i < 8; ++i)
            run = std::min (run, m.driftCountdown[i] - 1);

        if (run > 0)
        {
            for (int r = 0; r < run; ++r)
            {
                turnLineLfos (m);
                glideDrifts (m);
            }
            for (int i = 0; i < 8; ++i)
                m.driftCountdown[i] -= run;
            k += run;
        }

        if (k < n)
        {
            turnLineModulators (m);
            glideDrifts (m);
            ++k;
        }
    }
    modulators = m;

    const float fs = (float) sampleRate;
    const VintageRow& vintage = vintageModes[clampVintage (asleepWith().vintage)];
    const float holdIncrement = holdIncrementOf (vintage, fs);
    if (asleepWith().vintage > SpaceVintage::off && holdIncrement > 0.0f)
        holdPhase = dsp::advancePhase (holdPhase, holdIncrement, n);
    if (shimmerAmount > amountOff)
        shimmerPhase = dsp::advancePhase (shimmerPhase, shimmerStepOf (fs), n);
}

float SpaceReverb::silenceLevelFor (const SpaceParams& params) noexcept
{
    return params.vintage > SpaceVintage::off ? vintageSilenceLevel : dsp::silenceLevel;
}

bool SpaceReverb::delaysSettled (const CallSettings& cs) const noexcept
{
    // A glide whose next step changes nothing is at its fixed point and stays there.
    const float glide = cs.delayGlide;
    const ReverbModeRow& row = *cs.row;
    bool settled = dsp::glideSettled (smoothedPreDelay, cs.preDelayTarget, glide);
    for (int j = 0; j < row.diffuserCount; ++j)
        settled = settled && dsp::glideSettled (diffusersLeft[j].delay, cs.diffuserTargetLeft[j], glide)
                  && dsp::glideSettled (diffusersRight[j].delay, cs.diffuserTargetRight[j], glide);
    const bool bloomStaysOff = bloomAmount <= amountOff && row.bloom <= amountOff;
    for (int j = 0; j < 3; ++j)
        settled = settled && (bloomStaysOff || dsp::glideSettled (bloomStages[j].delay, cs.bloomTarget[j], glide));
    for (int i = 0; i < 8; ++i)
        settled = settled && dsp::glideSettled (lineDelay[i], cs.lineTarget[i], glide)
                  && dsp::glideSettled (allpassA[i].delay, cs.allpassATarget[i], glide)
                  && dsp::glideSettled (allpassB[i].delay, cs.allpassBTarget[i], glide);
    return settled;
}

bool SpaceReverb::restsInSilence (const CallSettings& cs, const SpaceParams& params) const noexcept
{
    const ReverbModeRow& row = *cs.row;
    const float amountGlide = cs.amountGlide;
    const bool settled = delaysSettled (cs) && dsp::glideSettled (fadeGain, 1.0f, cs.fadeGlide)
                         && dsp::glideSettled (smoothedModulation, clampToRange (params.modulation, 0.0f, 1.0f), amountGlide)
                         && dsp::glideSettled (shimmerAmount, row.shimmer, amountGlide)
                         && dsp::glideSettled (bloomAmount, row.bloom, amountGlide)
                         && dsp::glideSettled (earlyAmount, row.earlyLevel, amountGlide);
    if (! settled)
        return false;

    const float level = silenceLevelFor (params);
    const auto quiet = [level] (float x) { return std::abs (x) <= level; };
    const float states[] = { inputLowCut[0], inputLowCut[1], inputTone[0], inputTone[1], outputLowCut[0],
                             outputLowCut[1], vintageInput[0][0], vintageInput[0][1], vintageInput[1][0],
                             vintageInput[1][1], vintageOutput[0][0], vintageOutput[0][1], vintageOutput[1][0],
                             vintageOutput[1][1], heldLeft, heldRight, shimmerHighpass, shimmerLowpass, shimmerOutput };
    return std::all_of (std::begin (states), std::end (states), quiet)
           && std::all_of (std::begin (dampState), std::end (dampState), quiet)
           && std::all_of (std::begin (lowCutState), std::end (lowCutState), quiet);
}

void SpaceReverb::process (const float* inL, const float* inR, float* outL, float* outR, int n,
                           const SpaceParams& params) noexcept
{
    if (! lines[0].isPrepared())
    {
        std::fill (outL, outL + n, 0.0f);
        std::fill (outR, outR + n, 0.0f);
        return;
    }

    const bool silentInput = dsp::isSilent (inL, n) && dsp::isSilent (inR, n);

    if (silentInput && sleepsThrough (params))
    {
        sleep (n);
        std::fill (outL, outL + n, 0.0f);
        std::fill (outR, outR + n, 0.0f);
        return;
    }

    wake();
    renderPeak = 0.0f;
    const int requestedMode = clampMode (params.mode);
    const float fs = (float) sampleRate;

    if (! configured)
    {
        configureMode (params);
        // Unclamped on purpose, so that a fresh reverb starts exactly at the asked pre-delay; the line's
        // length still bounds it, which keeps an infinite request from turning the glide into NaN.
        smoothedPreDelay = std::min ((params.predelayMs > 0.0f ? params.predelayMs : 0.0f) * fs / 1000.0f,
                                     preDelayLeft.maxDelay());
        smoothedModulation = clampToRange (params.modulation, 0.0f, 1.0f);
        fadeGain = 1.0f;
        configured = true;
    }

    CallSettings settings;
    computeCallSettings (settings, params);

    outputAllpassLeft[0].delay = 3.1f * fs / 1000.0f;
    outputAllpassLeft[1].delay = 4.7f * fs / 1000.0f;
    outputAllpassRight[0].delay = 3.7f * fs / 1000.0f;
    outputAllpassRight[1].delay = 5.3f * fs / 1000.0f;

    int start = 0;
    bool fadeDone = false;
    while (start < n)
    {
        start = render (inL, inR, outL, outR, start, n, requestedMode, fadeDone, settings, params);
        if (start < n)
        {
            // The old mode has faded out: load the new one and let the rest of the block run it.
            configureMode (params);
            fadeGain = 0.0f;
            computeCallSettings (settings, params);
            fadeDone = true;
        }
    }

    // Asleep once the input has been zeros, and the network, its allpasses and the output silent,
    // for longer than any line reaches back, with every filter died away and every glide settled.
    countProcessed (n);
    quietRun = silentInput && renderPeak <= silenceLevelFor (params) ? quietRun + n : 0;
    fallAsleepIf (silentInput && quietRun >= longestLine && requestedMode == currentMode && restsInSilence (settings, params),
                  params);
}

//==============================================================================
// The stages of the sample loop. Each holds its state and this call's constants as its own members,
// which the loop keeps in registers (the compiler cannot keep the reverb's members there across the
// stores into the lines), and stores its state back when the loop ends. A stage that the input block
// also runs has a block form too, which gives every sample exactly the operations of its sample form.

namespace
{
constexpr int maxInputBlock = 128;

/** Two one-pole low-passes in series, as the vintage stage filters before the network and after it. */
struct LowpassPair
{
    float first = 0.0f, second = 0.0f;

    PLINKWELL_STAGE_INLINE float process (float x, float coefficient) noexcept
    {
        first += (x - first) * coefficient;
        second += (first - second) * coefficient;
        return second;
    }
};

/** What glides at the amount coefficient: the modulation depth and the shimmer, bloom and early levels. */
struct Amounts
{
    float modulation = 0.0f, shimmer = 0.0f, bloom = 0.0f, early = 0.0f;

    PLINKWELL_STAGE_INLINE void glideToward (const Amounts& target, float coefficient) noexcept
    {
        modulation += (target.modulation - modulation) * coefficient;
        shimmer += (target.shimmer - shimmer) * coefficient;
        bloom += (target.bloom - bloom) * coefficient;
        early += (target.early - early) * coefficient;
    }
};

/** The early reflections' sum at their level: a quiet mix of the twelve taps. */
PLINKWELL_STAGE_INLINE float reflectionLevel (float sum, float early) noexcept
{
    return sum * (early * 0.5f);
}

/** Steps 3 and 4: the pre-delay lines and the twelve early reflections of each side read from them. */
struct PreDelay
{
    LineView left, right;
    float delay = 0.0f; // smoothed, samples
    const float* earlyDelayL = nullptr; // this call's tap delays behind the pre-delay, samples
    const float* earlyDelayR = nullptr;
    float earlyGainL[12] {}, earlyGainR[12] {};

    ReadPoint point;
    int earlyWholeL[12] {}, earlyWholeR[12] {};
    float earlyFractionL[12] {}, earlyFractionR[12] {};

    PLINKWELL_STAGE_INLINE void place() noexcept
    {
        const float preMax = left.maxDelay;
        point = ReadPoint (clampToRange (delay, 0.0f, preMax), preMax);
        for (int j = 0; j < 12; ++j)
        {
            const ReadPoint l (clampToRange (delay + earlyDelayL[j], 0.0f, preMax), preMax);
            const ReadPoint r (clampToRange (delay + earlyDelayR[j], 0.0f, preMax), preMax);
            earlyWholeL[j] = l.whole;
            earlyFractionL[j] = l.fraction;
            earlyWholeR[j] = r.whole;
            earlyFractionR[j] = r.fraction;
        }
    }

    /** The furthest any read reaches back, in whole samples. */
    PLINKWELL_STAGE_INLINE int longestRead() const noexcept
    {
        int longest = point.whole;
        for (int j = 0; j < 12; ++j)
            longest = std::max ({ longest, earlyWholeL[j], earlyWholeR[j] });
        return longest;
    }

    PLINKWELL_STAGE_INLINE void sample (float inL, float inR, float& xL, float& xR) noexcept
    {
        left.write (sanitise (inL));
        right.write (sanitise (inR));
        xL = left.read (point);
        xR = right.read (point);
    }

    /** The sums of the reflections of the sample just written, before their level. */
    PLINKWELL_STAGE_INLINE void reflections (float& sumL, float& sumR) const noexcept
    {
        float nearL[12], farL[12], nearR[12], farR[12], tapL[12], tapR[12];
        for (int j = 0; j < 12; ++j)
        {
            const dsp::LinearTaps l = dsp::linearTaps (left.data, left.mask, left.writeIndex - earlyWholeL[j]);
            nearL[j] = l.nearer;
            farL[j] = l.further;
            const dsp::LinearTaps r = dsp::linearTaps (right.data, right.mask, right.writeIndex - earlyWholeR[j]);
            nearR[j] = r.nearer;
            farR[j] = r.further;
        }
        PLINKWELL_VECTOR_LOOP
        for (int j = 0; j < 12; ++j)
        {
            tapL[j] = earlyGainL[j] * (nearL[j] + (farL[j] - nearL[j]) * earlyFractionL[j]);
            tapR[j] = earlyGainR[j] * (nearR[j] + (farR[j] - nearR[j]) * earlyFractionR[j]);
        }
        sumL = 0.0f;
        sumR = 0.0f;
        for (int j = 0; j < 12; ++j)
        {
            sumL += tapL[j];
            sumR += tapR[j];
        }
    }

    /** A block at settled read points: writes it, reads the pre-delayed block into xL and xR, and when
        sumL is given the reflections' sums. No read may reach back past the block's first write. */
    PLINKWELL_STAGE_INLINE void block (const float* inL, const float* inR, float* xL, float* xR, float* sumL, float* sumR, int length) noexcept
    {
        const int w0L = left.writeIndex, w0R = right.writeIndex;
        for (int q = 0; q < length; ++q)
        {
            left.write (sanitise (inL[q]));
            right.write (sanitise (inR[q]));
        }
        linearReads (left, w0L, point, xL, length);
        linearReads (right, w0R, point, xR, length);

        if (sumL == nullptr)
            return;
        std::fill (sumL, sumL + length, 0.0f);
        std::fill (sumR, sumR + length, 0.0f);
        for (int j = 0; j < 12; ++j)
        {
            accumulateLinearReads (left, w0L, ReadPoint::of (earlyWholeL[j], earlyFractionL[j]), earlyGainL[j], sumL, length);
            accumulateLinearReads (right, w0R, ReadPoint::of (earlyWholeR[j], earlyFractionR[j]), earlyGainR[j], sumR, length);
        }
    }
};

/** Step 5: per side the high-pass at the mode's low cut and the tone low-pass, then, with vintage on,
    the vintage low-passes. */
struct InputFilters
{
    float lowCutL = 0.0f, lowCutR = 0.0f, toneL = 0.0f, toneR = 0.0f;
    LowpassPair vintageL, vintageR;
    float lowCutC = 0.0f, toneC = 0.0f, vintageC = 0.0f;
    bool vintageOn = false;

    PLINKWELL_STAGE_INLINE void process (float& xL, float& xR) noexcept
    {
        lowCutL += (xL - lowCutL) * lowCutC;
        xL -= lowCutL;
        toneL += (xL - toneL) * toneC;
        xL = toneL;
        lowCutR += (xR - lowCutR) * lowCutC;
        xR -= lowCutR;
        toneR += (xR - toneR) * toneC;
        xR = toneR;
        if (vintageOn)
        {
            xL = vintageL.process (xL, vintageC);
            xR = vintageR.process (xR, vintageC);
        }
    }
};

/** How long a block an allpass can run at read point p: every read of a sample written before it. */
PLINKWELL_STAGE_INLINE int fitAllpassBlock (int length, const LineView& line, ReadPoint p) noexcept
{
    return std::min ({ length, p.whole + 1, line.mask - p.whole - 1 });
}

/** Step 7: the chain of input diffusers, an allpass a stage and side. */
struct Diffusers
{
    LineView left[6], right[6];
    float delayL[6] {}, delayR[6] {};
    ReadPoint pointL[6], pointR[6];
    int count = 0;
    float gain = 0.0f;

    PLINKWELL_STAGE_INLINE void glideToward (const float* targetL, const float* targetR, float coefficient) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            delayL[j] += (targetL[j] - delayL[j]) * coefficient;
            delayR[j] += (targetR[j] - delayR[j]) * coefficient;
        }
    }

    PLINKWELL_STAGE_INLINE void place() noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            pointL[j] = ReadPoint (delayL[j], left[j].maxDelay);
            pointR[j] = ReadPoint (delayR[j], right[j].maxDelay);
        }
    }

    PLINKWELL_STAGE_INLINE int fitBlock (int length) const noexcept
    {
        for (int j = 0; j < count; ++j)
            length = fitAllpassBlock (fitAllpassBlock (length, left[j], pointL[j]), right[j], pointR[j]);
        return length;
    }

    PLINKWELL_STAGE_INLINE void sample (float& xL, float& xR) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            xL = left[j].allpass (xL, gain, pointL[j]);
            xR = right[j].allpass (xR, gain, pointR[j]);
        }
    }

    PLINKWELL_STAGE_INLINE void block (float* xL, float* xR, int length) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            allpassBlock (left[j], pointL[j], gain, nullptr, xL, length);
            allpassBlock (right[j], pointR[j], gain, nullptr, xR, length);
        }
    }
};

/** Step 8: the bloom, three allpasses in series on the mid signal, mixed into both sides by the bloom
    amount b, which also sets their gain. */
struct Bloom
{
    LineView stage[3];
    float delay[3] {};
    ReadPoint point[3];

    PLINKWELL_STAGE_INLINE static void mix (float& xL, float& xR, float y, float b) noexcept
    {
        xL = (1.0f - 0.6f * b) * xL + 0.9f * b * y;
        xR = (1.0f - 0.6f * b) * xR + 0.9f * b * y;
    }

    PLINKWELL_STAGE_INLINE void glideToward (const float* target, float coefficient) noexcept
    {
        for (int j = 0; j < 3; ++j)
            delay[j] += (target[j] - delay[j]) * coefficient;
    }

    PLINKWELL_STAGE_INLINE void place() noexcept
    {
        for (int j = 0; j < 3; ++j)
            point[j] = ReadPoint (delay[j], stage[j].maxDelay);
    }

    PLINKWELL_STAGE_INLINE int fitBlock (int length) const noexcept
    {
        for (int j = 0; j < 3; ++j)
            length = fitAllpassBlock (length, stage[j], point[j]);
        return length;
    }

    PLINKWELL_STAGE_INLINE void sample (float& xL, float& xR, float b) noexcept
    {
        float y = (xL + xR) * 0.5f;
        const float gain = bloomAllpassGain (b);
        for (int j = 0; j < 3; ++j)
            y = stage[j].allpass (y, gain, point[j]);
        mix (xL, xR, y, b);
    }

    PLINKWELL_STAGE_INLINE void block (float* xL, float* xR, const float* b, int length) noexcept
    {
        float y[maxInputBlock], gains[maxInputBlock];
        for (int q = 0; q < length; ++q)
        {
            y[q] = (xL[q] + xR[q]) * 0.5f;
            gains[q] = bloomAllpassGain (b[q]);
        }
        for (int j = 0; j < 3; ++j)
            allpassBlock (stage[j], point[j], 0.0f, gains, y, length);
        for (int q = 0; q < length; ++q)
            mix (xL[q], xR[q], y[q], b[q]);
    }
};

/** Steps 9 and 10: the eight modulated lines, each through its allpasses A and B, damped and
    high-passed, fed back through the Hadamard matrix with the input spread over them. Each step runs
    over the eight lines at once; the loops that only compute are kept rolled so that the compiler can
    do four lines per instruction. */
struct Network
{
    ReverbLineModulators modulators;

    float* lineData[8];
    int lineMask[8], lineW[8];
    float lineD[8], lineMax = 0.0f;
    float* dataA[8];
    int maskA[8], writeA[8];
    float maxA[8], delayA[8];
    float* dataB[8];
    int maskB[8], writeB[8];
    float maxB[8], delayB[8];
    ReadPoint pointB[8];

    float damp[8], lowCut[8];
    float dampC[8], feedbackG[8];
    float gainA = 0.0f, gainB = 0.0f, lowCutC = 0.0f, modulationSamples = 0.0f;
    float peak[8] {}; // the loudest write into each line and its allpasses

    PLINKWELL_STAGE_INLINE void glideToward (const float* lineTarget, const float* targetA, const float* targetB, float coefficient) noexcept
    {
        for (int i = 0; i < 8; ++i)
        {
            lineD[i] += (lineTarget[i] - lineD[i]) * coefficient;
            delayA[i] += (targetA[i] - delayA[i]) * coefficient;
            delayB[i] += (targetB[i] - delayB[i]) * coefficient;
        }
    }

    PLINKWELL_STAGE_INLINE void place() noexcept
    {
        for (int i = 0; i < 8; ++i)
            pointB[i] = ReadPoint (delayB[i], maxB[i]);
    }

    /** One sample of the network for the input xL, xR; o receives the eight lines' outputs. */
    PLINKWELL_STAGE_INLINE void sample (float xL, float xR, float modulation, float* o) noexcept
    {
        ReverbLineModulators& lfo = modulators;
        turnLinePhasors (lfo.slowCos, lfo.slowSin, lfo.slowStepCos, lfo.slowStepSin, lfo.fastCos, lfo.fastSin, lfo.fastStepCos,
                         lfo.fastStepSin);
        countDownDrifts (lfo.driftCountdown, lfo.driftRandomState, lfo.driftInterval, lfo.driftTarget);

        const float modulationScale = (0.88f * modulation + 0.12f) * modulationSamples;
        float m[8], tapFraction[8], fractionA[8];
        int tapBase[8], baseA[8];
        PLINKWELL_VECTOR_LOOP
        for (int i = 0; i < 8; ++i)
        {
            lfo.driftValue[i] += (lfo.driftTarget[i] - lfo.driftValue[i]) * lfo.driftCoefficient[i]; // as glideDrifts
            m[i] = (0.6f * lfo.slowSin[i] + 0.15f * lfo.fastSin[i] + 0.4f * lfo.driftValue[i]) * modulationScale;

            const float tapDelay = clampToRange (m[i] + lineD[i] + 2.0f, 1.0f, lineMax);
            const int tapWhole = (int) tapDelay;
            tapFraction[i] = tapDelay - (float) tapWhole;
            tapBase[i] = lineW[i] - tapWhole;

            // Allpass A reads a quarter of the modulation further on, clamped like any linear read.
            float readA = delayA[i] + m[i] / 4.0f;
            readA = readA > 0.0f ? readA : 0.0f;
            readA = readA < maxA[i] ? readA : maxA[i];
            const int wholeA = (int) readA;
            fractionA[i] = readA - (float) wholeA;
            baseA[i] = writeA[i] - wholeA;
        }

        float p0[8], p1[8], p2[8], p3[8];
        for (int i = 0; i < 8; ++i)
        {
            const dsp::CubicTaps t = dsp::cubicTaps (lineData[i], lineMask[i], tapBase[i]);
            p0[i] = t.p0;
            p1[i] = t.p1;
            p2[i] = t.p2;
            p3[i] = t.p3;
        }

        float nearA[8], farA[8];
        for (int i = 0; i < 8; ++i)
        {
            const dsp::LinearTaps t = dsp::linearTaps (dataA[i], maskA[i], baseA[i]);
            nearA[i] = t.nearer;
            farA[i] = t.further;
        }

        float recordA[8], outA[8];
        PLINKWELL_VECTOR_LOOP
        for (int i = 0; i < 8; ++i)
        {
            const float tap = dsp::catmullRom (p0[i], p1[i], p2[i], p3[i], tapFraction[i]);
            const float d = nearA[i] + (farA[i] - nearA[i]) * fractionA[i];
            const float v = tap + gainA * d;
            recordA[i] = v;
            outA[i] = d - gainA * v;
        }

        float nearB[8], farB[8];
        for (int i = 0; i < 8; ++i)
        {
            dataA[i][writeA[i]] = recordA[i];
            writeA[i] = (writeA[i] + 1) & maskA[i];
            const dsp::LinearTaps t = dsp::linearTaps (dataB[i], maskB[i], writeB[i] - pointB[i].whole);
            nearB[i] = t.nearer;
            farB[i] = t.further;
        }

        float recordB[8], fb[8];
        PLINKWELL_VECTOR_LOOP
        for (int i = 0; i < 8; ++i)
        {
            const float d = nearB[i] + (farB[i] - nearB[i]) * pointB[i].fraction;
            const float v = outA[i] + gainB * d;
            recordB[i] = v;
            o[i] = d - gainB * v;

            damp[i] = dampC[i] * damp[i] + feedbackG[i] * o[i];
            lowCut[i] += (damp[i] - lowCut[i]) * lowCutC;
            fb[i] = damp[i] - lowCut[i];
        }
        for (int i = 0; i < 8; ++i)
        {
            dataB[i][writeB[i]] = recordB[i];
            writeB[i] = (writeB[i] + 1) & maskB[i];
        }

        // Feedback through the Hadamard matrix, the input spread over the lines with alternating signs.
        walshHadamard8 (fb);
        const float spread[8] = { 0.5f * xL, 0.5f * xR, -(0.5f * xL), 0.5f * xR, 0.5f * xL, -(0.5f * xR), -(0.5f * xL), -(0.5f * xR) };
        float lineInput[8];
        PLINKWELL_VECTOR_LOOP
        for (int i = 0; i < 8; ++i)
        {
            lineInput[i] = fb[i] + spread[i];
            const float written = std::max (std::abs (lineInput[i]), std::max (std::abs (recordA[i]), std::abs (recordB[i])));
            peak[i] = std::max (peak[i], written);
        }
        for (int i = 0; i < 8; ++i)
        {
            lineData[i][lineW[i]] = lineInput[i];
            lineW[i] = (lineW[i] + 1) & lineMask[i];
        }
    }
};

/** Step 11: the output taps of the eight lines with the early reflections, two allpasses a side and
    the output low cut. */
struct OutputTaps
{
    LineView stage[4]; // left, left, right, right
    ReadPoint point[4];
    float lowCutL = 0.0f, lowCutR = 0.0f, lowCutC = 0.0f;

    PLINKWELL_STAGE_INLINE void sample (const float* o, float eL, float eR, float& yL, float& yR) noexcept
    {
        yL = (o[0] - o[1] + o[2] - o[3] + o[4] - o[5] + o[6] - o[7]) * invSqrt8 + eL;
        yR = (o[0] + o[1] - o[2] - o[3] + o[4] + o[5] - o[6] - o[7]) * invSqrt8 + eR;
        yL = stage[1].allpass (stage[0].allpass (yL, 0.5f, point[0]), 0.5f, point[1]);
        yR = stage[3].allpass (stage[2].allpass (yR, 0.5f, point[2]), 0.5f, point[3]);
        lowCutL += (yL - lowCutL) * lowCutC;
        yL -= lowCutL;
        lowCutR += (yR - lowCutR) * lowCutC;
        yR -= lowCutR;
    }
};

/** Step 12: the shimmer, an octave up: two crossfaded read points sweep a 90 ms window at twice
    speed; its output enters the input of the next sample. */
struct Shimmer
{
    LineView line;
    float phase = 0.0f, highpass = 0.0f, lowpass = 0.0f, output = 0.0f;
    float step = 0.0f, window = 0.0f, highpassC = 0.0f, lowpassC = 0.0f;

    PLINKWELL_STAGE_INLINE void sample (float yL, float yR, float amount) noexcept
    {
        if (! (amount > amountOff))
        {
            output = 0.0f;
            return;
        }
        line.write ((yL + yR) * 0.5f);
        phase = dsp::stepPhase (phase, step);
        const float phase2 = dsp::stepPhase (phase, 0.5f); // the second tap, half a turn on
        const float shimMax = line.maxDelay;
        const float tap1 = line.read (ReadPoint (clampToRange ((1.0f - phase) * window + 1.0f, 0.0f, shimMax), shimMax));
        const float tap2 = line.read (ReadPoint (clampToRange ((1.0f - phase2) * window + 1.0f, 0.0f, shimMax), shimMax));
        const float sw = std::sin (std::numbers::pi_v<float> * phase);
        const float w = sw * sw;
        float z = tap1 * w + tap2 * (1.0f - w);
        highpass += (z - highpass) * highpassC;
        z -= highpass;
        lowpass += (z - lowpass) * lowpassC;
        z = clampToRange (lowpass, -dsp::saturationLimit, dsp::saturationLimit);
        output = saturate (z);
    }
};

/** Step 13: the vintage output, a sample-and-hold, the square-root-domain quantiser and the vintage
    low-passes. */
struct VintageOutput
{
    bool on = false;
    float holdIncrement = 0.0f, levels = 0.0f, lowpassC = 0.0f;
    float hold = 0.0f, heldL = 0.0f, heldR = 0.0f;
    LowpassPair left, right;

    PLINKWELL_STAGE_INLINE void process (float& yL, float& yR) noexcept
    {
        if (! on)
            return;
        if (holdIncrement > 0.0f)
        {
            hold += holdIncrement;
            if (hold >= 1.0f)
            {
                heldL = yL;
                heldR = yR;
                hold -= 1.0f;
            }
            yL = heldL;
            yR = heldR;
        }
        if (levels > 0.0f)
        {
            yL = vintageQuantize (levels, yL);
            yR = vintageQuantize (levels, yR);
        }
        yL = left.process (yL, lowpassC);
        yR = right.process (yR, lowpassC);
    }
};
} // namespace

int SpaceReverb::render (const float* inL, const float* inR, float* outL, float* outR, int start, int n,
                         int requestedMode, bool fadeDoneForFirst, const CallSettings& cs,
                         const SpaceParams& params) noexcept
{
    const ReverbModeRow& row = *cs.row;
    const float glide = cs.delayGlide;
    const Amounts targets { clampToRange (params.modulation, 0.0f, 1.0f), row.shimmer, row.bloom, row.earlyLevel };

    // The stages' state and constants as locals.
    PreDelay pre;
    pre.left = preDelayLeft.view();
    pre.right = preDelayRight.view();
    pre.delay = smoothedPreDelay;
    pre.earlyDelayL = cs.earlyDelayLeft;
    pre.earlyDelayR = cs.earlyDelayRight;
    std::copy (std::begin (earlyGainLeft), std::end (earlyGainLeft), pre.earlyGainL);
    std::copy (std::begin (earlyGainRight), std::end (earlyGainRight), pre.earlyGainR);

    InputFilters filters;
    filters.lowCutL = inputLowCut[0];
    filters.lowCutR = inputLowCut[1];
    filters.toneL = inputTone[0];
    filters.toneR = inputTone[1];
    filters.vintageL = { vintageInput[0][0], vintageInput[0][1] };
    filters.vintageR = { vintageInput[1][0], vintageInput[1][1] };
    filters.lowCutC = cs.lowCut;
    filters.toneC = cs.tone;
    filters.vintageC = cs.vintageLowpass;
    filters.vintageOn = cs.vintage > SpaceVintage::off;

    Diffusers diffusers;
    diffusers.count = row.diffuserCount;
    diffusers.gain = row.diffuserGain;
    for (int j = 0; j < 6; ++j)
    {
        diffusers.left[j] = diffusersLeft[j].buffer.view();
        diffusers.right[j] = diffusersRight[j].buffer.view();
        diffusers.delayL[j] = diffusersLeft[j].delay;
        diffusers.delayR[j] = diffusersRight[j].delay;
    }

    Bloom bloomer;
    for (int j = 0; j < 3; ++j)
    {
        bloomer.stage[j] = bloomStages[j].buffer.view();
        bloomer.delay[j] = bloomStages[j].delay;
    }

    Network network;
    network.modulators = modulators;
    for (int i = 0; i < 8; ++i)
    {
        network.lineData[i] = lines[i].samples.data();
        network.lineMask[i] = lines[i].mask;
        network.lineW[i] = lines[i].writeIndex;
        network.lineD[i] = lineDelay[i];
        network.dataA[i] = allpassA[i].buffer.samples.data();
        network.maskA[i] = allpassA[i].buffer.mask;
        network.writeA[i] = allpassA[i].buffer.writeIndex;
        network.maxA[i] = allpassA[i].buffer.maxDelay();
        network.delayA[i] = allpassA[i].delay;
        network.dataB[i] = allpassB[i].buffer.samples.data();
        network.maskB[i] = allpassB[i].buffer.mask;
        network.writeB[i] = allpassB[i].buffer.writeIndex;
        network.maxB[i] = allpassB[i].buffer.maxDelay();
        network.delayB[i] = allpassB[i].delay;
        network.damp[i] = dampState[i];
        network.lowCut[i] = lowCutState[i];
        network.dampC[i] = cs.dampCoefficient[i];
        network.feedbackG[i] = cs.feedbackGain[i];
    }
    network.lineMax = lines[0].maxDelay();
    network.gainA = row.allpassGain;
    network.gainB = 0.82f * row.allpassGain;
    network.lowCutC = cs.networkLowCut;
    network.modulationSamples = cs.modulationSamples;
    int renormaliseIn = network.modulators.renormalise.remaining; // samples

    AllpassStage* const outStages[4] = { &outputAllpassLeft[0], &outputAllpassLeft[1], &outputAllpassRight[0], &outputAllpassRight[1] };
    OutputTaps taps;
    for (int j = 0; j < 4; ++j)
    {
        taps.stage[j] = outStages[j]->buffer.view();
        taps.point[j] = ReadPoint (outStages[j]->delay, taps.stage[j].maxDelay);
    }
    taps.lowCutL = outputLowCut[0];
    taps.lowCutR = outputLowCut[1];
    taps.lowCutC = cs.outputLowCut;

    Shimmer shimmer;
    shimmer.line = shimmerLine.view();
    shimmer.phase = shimmerPhase;
    shimmer.highpass = shimmerHighpass;
    shimmer.lowpass = shimmerLowpass;
    shimmer.output = shimmerOutput;
    shimmer.step = shimmerStepOf (cs.fs);
    shimmer.window = 0.09f * cs.fs;
    shimmer.highpassC = cs.shimmerHighpass;
    shimmer.lowpassC = cs.shimmerLowpass;

    VintageOutput vintage;
    vintage.on = cs.vintage > SpaceVintage::off;
    vintage.holdIncrement = cs.holdIncrement;
    vintage.levels = cs.levels;
    vintage.lowpassC = cs.vintageLowpass;
    vintage.hold = holdPhase;
    vintage.heldL = heldLeft;
    vintage.heldR = heldRight;
    vintage.left = { vintageOutput[0][0], vintageOutput[0][1] };
    vintage.right = { vintageOutput[1][0], vintageOutput[1][1] };

    Amounts amounts { smoothedModulation, shimmerAmount, bloomAmount, earlyAmount };
    float fade = fadeGain;
    const float fadeGlide = cs.fadeGlide, outputGain = cs.outputGain;
    float outputPeak = 0.0f;

    // Delays that rest on their targets stay there for the block: then every read position that
    // depends only on them can be worked out once.
    const bool settled = delaysSettled (cs);
    const auto placeReads = [&]() PLINKWELL_LAMBDA_INLINE
    {
        pre.place();
        diffusers.place();
        bloomer.place();
        network.place();
    };
    placeReads();

    const auto storeState = [&]() PLINKWELL_LAMBDA_INLINE
    {
        preDelayLeft.writeIndex = pre.left.writeIndex;
        preDelayRight.writeIndex = pre.right.writeIndex;
        smoothedPreDelay = pre.delay;

        inputLowCut[0] = filters.lowCutL;
        inputLowCut[1] = filters.lowCutR;
        inputTone[0] = filters.toneL;
        inputTone[1] = filters.toneR;
        vintageInput[0][0] = filters.vintageL.first;
        vintageInput[0][1] = filters.vintageL.second;
        vintageInput[1][0] = filters.vintageR.first;
        vintageInput[1][1] = filters.vintageR.second;

        for (int j = 0; j < 6; ++j)
        {
            diffusersLeft[j].buffer.writeIndex = diffusers.left[j].writeIndex;
            diffusersRight[j].buffer.writeIndex = diffusers.right[j].writeIndex;
            diffusersLeft[j].delay = diffusers.delayL[j];
            diffusersRight[j].delay = diffusers.delayR[j];
        }
        for (int j = 0; j < 3; ++j)
        {
            bloomStages[j].buffer.writeIndex = bloomer.stage[j].writeIndex;
            bloomStages[j].delay = bloomer.delay[j];
        }

        modulators = network.modulators;
        modulators.renormalise.remaining = renormaliseIn;
        for (int i = 0; i < 8; ++i)
        {
            lines[i].writeIndex = network.lineW[i];
            allpassA[i].buffer.writeIndex = network.writeA[i];
            allpassB[i].buffer.writeIndex = network.writeB[i];
            lineDelay[i] = network.lineD[i];
            allpassA[i].delay = network.delayA[i];
            allpassB[i].delay = network.delayB[i];
            dampState[i] = network.damp[i];
            lowCutState[i] = network.lowCut[i];
        }

        for (int j = 0; j < 4; ++j)
            outStages[j]->buffer.writeIndex = taps.stage[j].writeIndex;
        outputLowCut[0] = taps.lowCutL;
        outputLowCut[1] = taps.lowCutR;

        shimmerLine.writeIndex = shimmer.line.writeIndex;
        shimmerPhase = shimmer.phase;
        shimmerHighpass = shimmer.highpass;
        shimmerLowpass = shimmer.lowpass;
        shimmerOutput = shimmer.output;

        holdPhase = vintage.hold;
        heldLeft = vintage.heldL;
        heldRight = vintage.heldR;
        vintageOutput[0][0] = vintage.left.first;
        vintageOutput[0][1] = vintage.left.second;
        vintageOutput[1][0] = vintage.right.first;
        vintageOutput[1][1] = vintage.right.second;

        float loudest = outputPeak;
        for (const float peak : network.peak)
            loudest = std::max (loudest, peak);
        renderPeak = std::max (renderPeak, loudest);
        fadeGain = fade;
        smoothedModulation = amounts.modulation;
        shimmerAmount = amounts.shimmer;
        bloomAmount = amounts.bloom;
        earlyAmount = amounts.early;
    };

    // Outside SHIMMER the input side (pre-delay, early reflections, filters, diffusers, bloom) feeds
    // the network without feedback, so once its delays have settled it runs a block at a time.
    float blockL[maxInputBlock], blockR[maxInputBlock], earlySumL[maxInputBlock], earlySumR[maxInputBlock];
    Amounts blockAmounts[maxInputBlock];
    float bloomMix[maxInputBlock];
    int blockLength = 0, blockPosition = 0;
    bool blockDiffuses = false; // the block ran the diffusers and the bloom too, not only steps 2 to 5

    const auto inputBlockLength = [&] (int remaining) PLINKWELL_LAMBDA_INLINE
    {
        if (! settled || requestedMode != currentMode)
            return 0;

        // The shimmer feeds the diffusers from the previous sample: then they run sample by sample.
        const bool shimmerStaysOff = amounts.shimmer <= amountOff && targets.shimmer <= amountOff && shimmer.output == 0.0f;
        const bool bloomOn = amounts.bloom > amountOff && targets.bloom > amountOff;
        const bool bloomOff = amounts.bloom <= amountOff && targets.bloom <= amountOff;
        blockDiffuses = shimmerStaysOff && (bloomOn || bloomOff);

        int length = std::min (remaining, maxInputBlock);
        if (blockDiffuses)
        {
            length = diffusers.fitBlock (length);
            if (bloomOn)
                length = bloomer.fitBlock (length);
        }

        // The pre-delay lines are written through the block first: no read may reach that far back.
        length = std::min (length, pre.left.mask - pre.longestRead() - 1);
        return length >= 8 ? length : 0;
    };

    const auto runInputBlock = [&] (int from, int length) PLINKWELL_LAMBDA_INLINE
    {
        for (int q = 0; q < length; ++q)
        {
            amounts.glideToward (targets, cs.amountGlide);
            blockAmounts[q] = amounts;
            bloomMix[q] = amounts.bloom;
        }

        const bool reflect = blockAmounts[0].early > amountOff || targets.early > amountOff;
        pre.block (inL + from, inR + from, blockL, blockR, reflect ? earlySumL : nullptr, earlySumR, length);

        for (int q = 0; q < length; ++q)
        {
            float xL = blockL[q], xR = blockR[q];
            filters.process (xL, xR);
            blockL[q] = blockDiffuses ? xL + shimmer.output * blockAmounts[q].shimmer : xL;
            blockR[q] = blockDiffuses ? xR + shimmer.output * blockAmounts[q].shimmer : xR;
        }
        if (! blockDiffuses)
            return;

        diffusers.block (blockL, blockR, length);
        if (bloomMix[0] > amountOff)
            bloomer.block (blockL, blockR, bloomMix, length);
    };

    // The LFO phasors are renormalised between stretches of the loop, each up to the countdown's end,
    // which keeps the renormalisation out of the sample loop.
    for (int k = start; k < n;)
    {
        const int stretchStart = k, stretchEnd = std::min (n, k + renormaliseIn);
        for (; k < stretchEnd; ++k)
        {
            if (blockPosition == blockLength)
            {
                blockPosition = 0;
                blockLength = inputBlockLength (n - k);
                if (blockLength > 0)
                    runInputBlock (k, blockLength);
            }

            // 1. Mode fade: out to near silence, reconfigure, back in.
            if (! (fadeDoneForFirst && k == start))
            {
                if (requestedMode == currentMode)
                {
                    fade += (1.0f - fade) * fadeGlide;
                }
                else
                {
                    fade += (0.0f - fade) * fadeGlide;
                    if (fade < 0.002f)
                    {
                        renormaliseIn -= k - stretchStart;
                        storeState();
                        return k;
                    }
                }
            }

            float xL, xR, eL = 0.0f, eR = 0.0f;
            Amounts now;
            if (blockLength > 0)
            {
                // Steps 2 to 5 ran for the block, and 6 to 8 too when it diffused.
                const int q = blockPosition++;
                xL = blockL[q];
                xR = blockR[q];
                now = blockAmounts[q];
                if (now.early > amountOff)
                {
                    eL = reflectionLevel (earlySumL[q], now.early);
                    eR = reflectionLevel (earlySumR[q], now.early);
                }

                if (! blockDiffuses)
                {
                    xL += shimmer.output * now.shimmer;
                    xR += shimmer.output * now.shimmer;
                    diffusers.sample (xL, xR);
                    if (now.bloom > amountOff)
                        bloomer.sample (xL, xR, now.bloom);
                }
            }
            else
            {
                // 2. Glides.
                if (! settled)
                    pre.delay += (cs.preDelayTarget - pre.delay) * glide;
                amounts.glideToward (targets, cs.amountGlide);
                now = amounts;

                if (! settled)
                {
                    diffusers.glideToward (cs.diffuserTargetLeft, cs.diffuserTargetRight, glide);
                    if (now.bloom > amountOff)
                        bloomer.glideToward (cs.bloomTarget, glide);
                    network.glideToward (cs.lineTarget, cs.allpassATarget, cs.allpassBTarget, glide);
                    placeReads();
                }

                // 3 and 4. Pre-delay and early reflections.
                pre.sample (inL[k], inR[k], xL, xR);
                if (now.early > amountOff)
                {
                    pre.reflections (eL, eR);
                    eL = reflectionLevel (eL, now.early);
                    eR = reflectionLevel (eR, now.early);
                }

                // 5. Input filters; 6. the shimmer feed from the previous sample; 7. diffusers; 8. bloom.
                filters.process (xL, xR);
                xL += shimmer.output * now.shimmer;
                xR += shimmer.output * now.shimmer;
                diffusers.sample (xL, xR);
                if (now.bloom > amountOff)
                    bloomer.sample (xL, xR, now.bloom);
            }

            // 9 and 10. Network.
            float o[8];
            network.sample (xL, xR, now.modulation, o);

            // 11. Output taps; 12. shimmer; 13. vintage.
            float yL, yR;
            taps.sample (o, eL, eR, yL, yR);
            shimmer.sample (yL, yR, now.shimmer);
            vintage.process (yL, yR);

            // 14. Level.
            const float left = yL * outputGain * fade;
            const float right = yR * outputGain * fade;
            outL[k] = left;
            outR[k] = right;
            outputPeak = std::max (outputPeak, std::max (std::abs (left), std::abs (right)));
        }

        renormaliseIn -= stretchEnd - stretchStart;
        if (renormaliseIn == 0)
        {
            normaliseLinePhasors (network.modulators);
            renormaliseIn = dsp::phasorRenormaliseInterval;
        }
    }

    storeState();
    return n;
}
