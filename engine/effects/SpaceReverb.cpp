#include "engine/effects/SpaceReverb.h"

#include "engine/dsp/DspMath.h"
#include "engine/dsp/LineView.h"
#include "engine/dsp/LoopHints.h"
#include "engine/dsp/Phasor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
using namespace spacereverb;
constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;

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
    return quantize (levels, x);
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
    float delayGlide = 0.0f, amountGlide = 0.0f, fadeGlide = 0.0f;
    float outputGain = 1.0f;
};

SpaceReverb::SpaceReverb()
{
    ReverbLineModulators& m = stages.network.modulators;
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

    // Each line at least 16 + seconds x rate samples, so that the longest modulated read stays inside.
    auto memory = lineMemory.begin();
    const auto line = [&memory] (int n) { return dsp::prepareLine (*memory++, n); };
    const auto stageLine = [&line, newSampleRate] (double seconds) { return line (8 + (int) (seconds * newSampleRate)); };

    Stages& s = stages;
    s.pre.left = line (8 + (int) (0.4 * newSampleRate));
    s.pre.right = line (8 + (int) (0.4 * newSampleRate));
    for (int j = 0; j < 6; ++j)
    {
        s.diffusers.left[j] = stageLine (0.07);
        s.diffusers.right[j] = stageLine (0.07);
    }
    for (auto& stage : s.bloom.stage)
        stage = stageLine (0.24);
    for (int i = 0; i < 8; ++i)
    {
        const LineView networkLine = stageLine (0.34);
        const LineView a = stageLine (0.052);
        const LineView b = stageLine (0.036);
        s.network.attach (i, networkLine, a, b);
    }
    for (int j = 0; j < 2; ++j)
    {
        s.taps.stage[j] = stageLine (0.008);     // left
        s.taps.stage[2 + j] = stageLine (0.008); // right
    }
    s.taps.place (fs);
    s.shimmer.line = line (8 + (int) (0.12 * newSampleRate));

    longestLine = 0;
    for (const auto& samples : lineMemory)
        longestLine = std::max (longestLine, (int64_t) samples.size());

    ReverbLineModulators& m = s.network.modulators;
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
    stages.pre.clear();
    stages.filters.clear();
    stages.diffusers.clear();
    stages.bloom.clear();
    stages.network.clear();
    stages.taps.clear();
    stages.shimmer.clearLoop();
    stages.shimmer.phase = 0.0f;
    stages.vintage.clear();

    currentMode = -1;
    configured = false;

    // Every line now holds silence as far back as it reaches.
    quietRun = longestLine;
    wake();
}

void SpaceReverb::configureMode (const SpaceParams& params) noexcept
{
    wake();

    Stages& st = stages;
    st.network.clear();
    st.diffusers.clear();
    st.bloom.clear();
    st.shimmer.clearLoop();

    currentMode = clampMode (params.mode);
    const ReverbModeRow& row = reverbModes[currentMode];
    const float s = reverbSizeScale (params.size);
    const float fs = (float) sampleRate;

    for (int i = 0; i < 8; ++i)
    {
        st.network.lineD[i] = s * row.lineMs[i] * fs / 1000.0f;
        st.network.delayA[i] = s * row.allpassMs[i] * fs / 1000.0f;
        st.network.delayB[i] = allpassBDelayMs (row.allpassMs[i], s) * fs / 1000.0f;
    }
    for (int j = 0; j < 6; ++j)
    {
        st.diffusers.delayL[j] = s * row.diffuserMs[j] * fs / 1000.0f;
        st.diffusers.delayR[j] = st.diffusers.delayL[j] * rightDiffuserStretch;
    }
    for (int j = 0; j < 3; ++j)
        st.bloom.delay[j] = s * bloomStageMs[j] * fs / 1000.0f;

    // Early reflections: times spread toward the end of the window, gains falling by 0.82 per tap.
    PreDelay& pre = st.pre;
    uint64_t randomState = (uint64_t) (currentMode + 777);
    const float span = row.earlyLastMs - row.earlyFirstMs;
    for (int i = 0; i < 12; ++i)
    {
        const float g = std::pow (0.82f, (float) i);
        const float base = std::pow (((float) i + 0.5f) / 12.0f, 1.35f);
        pre.earlyTimeL[i] = row.earlyFirstMs
                            + span * clampToRange ((nextRandomFloat (randomState) - 0.5f) * 0.06f + base, 0.0f, 1.0f);
        pre.earlyTimeR[i] = row.earlyFirstMs
                            + span * clampToRange ((nextRandomFloat (randomState) - 0.5f) * 0.06f + base, 0.0f, 1.0f) * 1.07f;
        pre.earlyGainL[i] = (nextRandomFloat (randomState) * 0.4f + 0.6f) * g;
        pre.earlyGainR[i] = (nextRandomFloat (randomState) * 0.4f + 0.6f) * g;
        if ((i & 1) != 0)
            pre.earlyGainL[i] = -pre.earlyGainL[i];
        if ((i & 2) != 0)
            pre.earlyGainR[i] = -pre.earlyGainR[i];
    }

    smoothedAmounts.shimmer = row.shimmer;
    smoothedAmounts.bloom = row.bloom;
    smoothedAmounts.early = row.earlyLevel;
}

void SpaceReverb::configureCall (CallSettings& cs, const SpaceParams& params) noexcept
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
    cs.delayGlide = dsp::smoothingCoefficient (0.3f, fs);
    cs.amountGlide = dsp::smoothingCoefficient (0.05f, fs);
    cs.fadeGlide = dsp::smoothingCoefficient (0.012f, fs);
    cs.outputGain = reverbOutputGain (row, T);

    Stages& st = stages;
    st.pre.target = clampToRange (params.predelayMs, 0.0f, longestPreDelayMs) * fs / 1000.0f;
    for (int j = 0; j < 12; ++j)
    {
        st.pre.earlyDelayL[j] = st.pre.earlyTimeL[j] * s * fs / 1000.0f;
        st.pre.earlyDelayR[j] = st.pre.earlyTimeR[j] * s * fs / 1000.0f;
    }

    st.filters.lowCutC = dsp::onePoleCoefficient (row.lowCutHz, fs);
    st.filters.toneC = dsp::onePoleCoefficient (std::min (5000.0f + 13000.0f * t, vintage.lowpassHz), fs);
    st.filters.vintageC = dsp::onePoleCoefficient (vintage.lowpassHz, fs);
    st.filters.vintageOn = cs.vintage > SpaceVintage::off;

    st.diffusers.count = row.diffuserCount;
    st.diffusers.gain = row.diffuserGain;
    for (int j = 0; j < 6; ++j)
    {
        st.diffusers.targetL[j] = s * row.diffuserMs[j] * fs / 1000.0f;
        st.diffusers.targetR[j] = st.diffusers.targetL[j] * rightDiffuserStretch;
    }
    for (int j = 0; j < 3; ++j)
        st.bloom.target[j] = s * bloomStageMs[j] * fs / 1000.0f;

    // Per-line gains for a low-frequency decay of T x decayScale to -60 dB, and a one-pole damping
    // whose high-frequency decay is shorter by the ratio r, from the lines' current lengths.
    Network& network = st.network;
    const float r = reverbHighDecayRatio (row, params.tone, params.vintage);
    for (int i = 0; i < 8; ++i)
    {
        const auto line = reverbLineDecay (row, T, fs, network.lineD[i] + network.delayA[i] + network.delayB[i], r);
        network.dampC[i] = line.damping;
        network.feedbackG[i] = (1.0f - line.damping) * line.gain;
        network.lineTarget[i] = s * row.lineMs[i] * fs / 1000.0f;
        network.targetA[i] = s * row.allpassMs[i] * fs / 1000.0f;
        network.targetB[i] = allpassBDelayMs (row.allpassMs[i], s) * fs / 1000.0f;
    }
    network.gainA = row.allpassGain;
    network.gainB = 0.82f * row.allpassGain;
    network.lowCutC = dsp::onePoleCoefficient (networkLowCutHz, fs);
    network.modulationSamples = row.modulationDepthMs * vintage.modulationFactor * fs / 1000.0f;

    st.taps.lowCutC = dsp::onePoleCoefficient (0.6f * row.lowCutHz, fs);

    st.shimmer.step = shimmerStepOf (fs);
    st.shimmer.window = 0.09f * fs;
    st.shimmer.highpassC = dsp::onePoleCoefficient (380.0f, fs);
    st.shimmer.lowpassC = dsp::onePoleCoefficient (7000.0f, fs);

    st.vintage.on = cs.vintage > SpaceVintage::off;
    st.vintage.holdIncrement = holdIncrementOf (vintage, fs);
    st.vintage.levels = vintage.bits > 0 ? std::exp2 ((float) (vintage.bits - 1)) : 0.0f;
    st.vintage.lowpassC = st.filters.vintageC;
}

void SpaceReverb::sleep (int n) noexcept
{
    // Only what runs free of the sound moves on, step by step as a running reverb moves it, so that
    // the next sound meets the modulation, the hold and the shimmer sweep where it would have: the
    // line phasors and drifts, the sample-and-hold's phase and the shimmer's read sweep.
    ReverbLineModulators m = stages.network.modulators;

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
    stages.network.modulators = m;

    const float fs = (float) sampleRate;
    const VintageRow& vintage = vintageModes[clampVintage (asleepWith().vintage)];
    const float holdIncrement = holdIncrementOf (vintage, fs);
    if (asleepWith().vintage > SpaceVintage::off && holdIncrement > 0.0f)
        stages.vintage.hold = dsp::advancePhase (stages.vintage.hold, holdIncrement, n);
    if (smoothedAmounts.shimmer > amountOff)
        stages.shimmer.phase = dsp::advancePhase (stages.shimmer.phase, shimmerStepOf (fs), n);
}

float SpaceReverb::silenceLevelFor (const SpaceParams& params) noexcept
{
    return params.vintage > SpaceVintage::off ? vintageSilenceLevel : dsp::silenceLevel;
}

bool SpaceReverb::delaysSettled (const CallSettings& cs) const noexcept
{
    // A glide whose next step changes nothing is at its fixed point and stays there.
    const float glide = cs.delayGlide;
    const bool bloomStaysOff = smoothedAmounts.bloom <= amountOff && cs.row->bloom <= amountOff;
    return dsp::glideSettled (stages.pre.delay, stages.pre.target, glide) && stages.diffusers.settled (glide)
           && (bloomStaysOff || stages.bloom.settled (glide)) && stages.network.settled (glide);
}

bool SpaceReverb::restsInSilence (const CallSettings& cs, const SpaceParams& params) const noexcept
{
    const ReverbModeRow& row = *cs.row;
    const float amountGlide = cs.amountGlide;
    const bool settled = delaysSettled (cs) && dsp::glideSettled (fadeGain, 1.0f, cs.fadeGlide)
                         && dsp::glideSettled (smoothedAmounts.modulation, clampToRange (params.modulation, 0.0f, 1.0f), amountGlide)
                         && dsp::glideSettled (smoothedAmounts.shimmer, row.shimmer, amountGlide)
                         && dsp::glideSettled (smoothedAmounts.bloom, row.bloom, amountGlide)
                         && dsp::glideSettled (smoothedAmounts.early, row.earlyLevel, amountGlide);
    if (! settled)
        return false;

    const float level = silenceLevelFor (params);
    const auto quiet = [level] (float x) { return std::abs (x) <= level; };
    const Stages& st = stages;
    const float states[] = { st.filters.lowCutL, st.filters.lowCutR, st.filters.toneL, st.filters.toneR,
                             st.taps.lowCutL, st.taps.lowCutR, st.filters.vintageL.first, st.filters.vintageL.second,
                             st.filters.vintageR.first, st.filters.vintageR.second, st.vintage.left.first,
                             st.vintage.left.second, st.vintage.right.first, st.vintage.right.second, st.vintage.heldL,
                             st.vintage.heldR, st.shimmer.highpass, st.shimmer.lowpass, st.shimmer.output };
    return std::all_of (std::begin (states), std::end (states), quiet)
           && std::all_of (std::begin (st.network.damp), std::end (st.network.damp), quiet)
           && std::all_of (std::begin (st.network.lowCut), std::end (st.network.lowCut), quiet);
}

void SpaceReverb::process (const float* inL, const float* inR, float* outL, float* outR, int n,
                           const SpaceParams& params) noexcept
{
    if (! isPrepared())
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
        stages.pre.delay = std::min ((params.predelayMs > 0.0f ? params.predelayMs : 0.0f) * fs / 1000.0f,
                                     stages.pre.left.maxDelay);
        smoothedAmounts.modulation = clampToRange (params.modulation, 0.0f, 1.0f);
        fadeGain = 1.0f;
        configured = true;
    }

    CallSettings settings;
    configureCall (settings, params);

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
            configureCall (settings, params);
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

int SpaceReverb::render (const float* inL, const float* inR, float* outL, float* outR, int start, int n,
                         int requestedMode, bool fadeDoneForFirst, const CallSettings& cs,
                         const SpaceParams& params) noexcept
{
    const ReverbModeRow& row = *cs.row;
    const float glide = cs.delayGlide;
    const Amounts targets { clampToRange (params.modulation, 0.0f, 1.0f), row.shimmer, row.bloom, row.earlyLevel };

    // Delays that rest on their targets stay there for the block: then every read position that
    // depends only on them can be worked out once.
    const bool settled = delaysSettled (cs);

    // The stages as locals, each its own, so that what one hands to a function out of line does not
    // keep the others from registers.
    PreDelay pre = stages.pre;
    InputFilters filters = stages.filters;
    Diffusers diffusers = stages.diffusers;
    Bloom bloomer = stages.bloom;
    Network network = stages.network;
    OutputTaps taps = stages.taps;
    Shimmer shimmer = stages.shimmer;
    VintageOutput vintage = stages.vintage;
    Amounts amounts = smoothedAmounts;
    float fade = fadeGain;
    const float fadeGlide = cs.fadeGlide, outputGain = cs.outputGain;
    float outputPeak = 0.0f;
    std::fill (std::begin (network.peak), std::end (network.peak), 0.0f);
    int renormaliseIn = network.modulators.renormalise.remaining; // samples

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
        network.modulators.renormalise.remaining = renormaliseIn;
        stages.pre = pre;
        stages.filters = filters;
        stages.diffusers = diffusers;
        stages.bloom = bloomer;
        stages.network = network;
        stages.taps = taps;
        stages.shimmer = shimmer;
        stages.vintage = vintage;

        float loudest = outputPeak;
        for (const float peak : network.peak)
            loudest = std::max (loudest, peak);
        renderPeak = std::max (renderPeak, loudest);
        fadeGain = fade;
        smoothedAmounts = amounts;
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
                    pre.delay += (pre.target - pre.delay) * glide;
                amounts.glideToward (targets, cs.amountGlide);
                now = amounts;

                if (! settled)
                {
                    diffusers.glideToward (glide);
                    if (now.bloom > amountOff)
                        bloomer.glideToward (glide);
                    network.glideToward (glide);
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
