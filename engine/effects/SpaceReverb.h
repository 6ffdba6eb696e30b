#pragma once

#include "engine/dsp/DspMath.h"
#include "engine/dsp/SleepGate.h"
#include "engine/effects/SpaceReverbStages.h"
#include "model/ParameterChoices.h"

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <numbers>
#include <vector>

/** One slice's reverb settings, built by the processor from the parameter snapshot. */
struct SpaceParams
{
    int32_t mode = SpaceMode::hall;
    float decaySeconds = 4.0f; // low-frequency decay to -60 dB before the mode's scale
    float size = 0.5f;         // 0..1
    float predelayMs = 0.0f;   // 0..250
    float tone = 0.5f;         // 0..1
    float modulation = 0.5f;   // 0..1
    int32_t vintage = SpaceVintage::off;

    bool operator== (const SpaceParams&) const = default;
};

/** One reverb mode's constants: delay times at size scale 1, gains, filters and the mix of its stages. */
struct ReverbModeRow
{
    float lineMs[8];
    float allpassMs[8];     // allpass A of each line; allpass B derives from it
    float allpassGain;
    int32_t diffuserCount;  // 4 or 6 input diffusers
    float diffuserMs[6];
    float diffuserGain;
    float lowCutHz;
    float decayScale;
    float highDecayScale;
    float modulationDepthMs;
    float bloom;
    float shimmer;
    float earlyLevel;
    float earlyFirstMs;
    float earlyLastMs;
    float outputLevel;
};

/** The row of a mode, the mode clamped to 0..5. */
const ReverbModeRow& reverbModeTable (int mode) noexcept;

/** How much a vintage setting (clamped to 0..3) shortens the high-frequency decay. */
float vintageHighDecayFactor (int vintage) noexcept;

/* The reverb's design, in float for the reverb and in double for the tail estimate that models it. */

/** The scale of every delay at a size setting (0..1, clamped): 0.55 to 1.45. */
template <std::floating_point T>
constexpr T reverbSizeScale (T size) noexcept
{
    return T (0.9) * dsp::clampToRange (size, T (0), T (1)) + T (0.55);
}

/** Allpass B's delay of a line in ms, from allpass A's at size scale 1 and the size scale: shorter
    than A and not a multiple of it, so that the two allpasses' echoes do not line up. */
template <std::floating_point T>
constexpr T allpassBDelayMs (T allpassAMs, T sizeScale) noexcept
{
    return (T (0.61) * allpassAMs + T (0.7)) * sizeScale;
}

/** The decay setting as the reverb takes it: 0.1 to 60 s to -60 dB, before the mode's scale. */
template <std::floating_point T>
constexpr T reverbDecaySeconds (T decay) noexcept
{
    return dsp::clampToRange (decay, T (0.1), T (60));
}

/** The output level at a (clamped) decay: longer decays build more energy in the network, and the
    level falls to match. */
template <std::floating_point T>
T reverbOutputGain (const ReverbModeRow& row, T decaySeconds) noexcept
{
    return T (row.outputLevel) * T (1.55) / std::sqrt (decaySeconds / T (6) + T (1));
}

/** The ratio of the high-frequency decay time to the low one, from the mode, the tone (0..1,
    clamped) and the vintage setting. */
template <std::floating_point T>
T reverbHighDecayRatio (const ReverbModeRow& row, T tone, int vintage) noexcept
{
    const T t = dsp::clampToRange (tone, T (0), T (1));
    return dsp::clampToRange (T (row.highDecayScale) * (T (0.8) * t + T (0.2)) * T (vintageHighDecayFactor (vintage))
                                  / T (row.decayScale),
                              T (0.04), T (1));
}

/** A network line's feedback gain and its damping coefficient. */
template <std::floating_point T>
struct ReverbLineDecay
{
    T gain;    // per pass, for the low-frequency decay; at most 0.9995, so that every line decays
    T damping; // the one-pole low-pass in the loop, which shortens the high-frequency decay by the ratio
};

/** The decay design of a line whose loop (line and both allpasses) is loopSamples long, at a
    (clamped) decay, the sample rate fs and a high decay ratio: the line is fed back at
    (1 - damping) x gain through its damping low-pass. */
template <std::floating_point T>
ReverbLineDecay<T> reverbLineDecay (const ReverbModeRow& row, T decaySeconds, T fs, T loopSamples, T ratio) noexcept
{
    const T gain = std::min (std::pow (T (10), T (-3) * loopSamples / (decaySeconds * T (row.decayScale) * fs)), T (0.9995));
    const T damping = dsp::clampToRange (std::log10 (gain) * std::numbers::ln10_v<T> / T (4) * (T (1) - T (1) / (ratio * ratio)),
                                         T (0), T (0.97));
    return { gain, damping };
}

/** Quantises in the square-root domain: fine steps near silence, coarse ones near full scale. */
float vintageQuantize (float levels, float x) noexcept;

/** Fast Walsh-Hadamard transform of 8 values, normalised so that it preserves energy. */
void hadamard8 (float* values) noexcept;

/** The dub station's reverb: pre-delay, early reflections, diffusers and an 8-line modulated
    feedback delay network, with bloom, shimmer and vintage stages, in six modes. It sleeps through
    silence with its settings once every line, allpass and filter is silent and every glide and
    fade settled. */
class SpaceReverb : public dsp::SleepGate<SpaceParams>
{
public:
    SpaceReverb();

    /** The longest pre-delay a call may ask for, in ms. */
    static constexpr float longestPreDelayMs = 280.0f;

    /** The right input diffusers are this much longer than the left ones. */
    static constexpr float rightDiffuserStretch = 1.07f;

    /** The bloom's three allpasses at size scale 1, in ms. */
    static constexpr float bloomStageMs[3] = { 67.3f, 103.9f, 149.1f };

    /** The network's DC guard: a high-pass in every line's loop. */
    static constexpr float networkLowCutHz = 28.0f;

    /** Allocates every line for the rate, restarts the modulators and clears; the next call configures. */
    void prepare (double newSampleRate);

    /** Empties the network and loads a mode's delays and early reflections. */
    void configureMode (const SpaceParams& params) noexcept;

    /** Zeroes every buffer and state and leaves the reverb unconfigured. */
    void clear() noexcept;

    /** Reverb of the input (wet only); the processor passes the space-send bus as input and output. */
    void process (const float* inL, const float* inR, float* outL, float* outR, int n,
                  const SpaceParams& params) noexcept;

    /** Lets n samples of silence pass while asleep (after sleepsThrough): the output stays silent
        and only the modulators and the free-running phases move on. */
    void sleep (int n) noexcept;

private:
    struct CallSettings;

    /** This call's settings, and the stages' constants for them. */
    void configureCall (CallSettings& settings, const SpaceParams& params) noexcept;

    bool isPrepared() const noexcept { return ! lineMemory.front().empty(); }

    static float silenceLevelFor (const SpaceParams& params) noexcept;

    /** True when every delay glide rests on the target of this call. */
    bool delaysSettled (const CallSettings& settings) const noexcept;

    /** True when every glide, the mode fade and every filter and feedback state has settled into silence. */
    bool restsInSilence (const CallSettings& settings, const SpaceParams& params) const noexcept;

    /** Renders samples start..n-1; returns early, at the sample where a mode change has faded out. */
    int render (const float* inL, const float* inR, float* outL, float* outR, int start, int n,
                int requestedMode, bool fadeDoneForFirst, const CallSettings& settings,
                const SpaceParams& params) noexcept;

    /** The stages of the sample loop, in the order a sample passes them. */
    struct Stages
    {
        spacereverb::PreDelay pre;
        spacereverb::InputFilters filters;
        spacereverb::Diffusers diffusers;
        spacereverb::Bloom bloom;
        spacereverb::Network network;
        spacereverb::OutputTaps taps;
        spacereverb::Shimmer shimmer;
        spacereverb::VintageOutput vintage;
    };

    // Every line's samples, which the stages view: the pre-delays, the diffusers, the bloom, the
    // network's lines with their allpasses A and B, the output allpasses and the shimmer's loop.
    static constexpr int lineCount = 2 + 12 + 3 + 3 * 8 + 4 + 1;

    double sampleRate = 44100.0;
    Stages stages;
    std::array<std::vector<float>, lineCount> lineMemory;
    spacereverb::Amounts smoothedAmounts { .modulation = 0.5f };
    float fadeGain = 1.0f;

    int32_t currentMode = -1;
    bool configured = false;

    // Silence: how many samples ago the input last held anything but zeros, or the network, its
    // allpasses or the output anything above silenceLevel; asleep once that reaches back further
    // than the longest line (longestLine samples).
    int64_t quietRun = 0;
    int64_t longestLine = 0;
    float renderPeak = 0.0f; // the loudest of those in the current call
};
