#include "engine/effects/Chorus.h"

#include "engine/dsp/DspMath.h"
#include "model/ParameterChoices.h"

#include <algorithm>
#include <cmath>

namespace
{
using dsp::clampToRange;
using dsp::sanitise;
using dsp::saturate;
struct ChorusTargets
{
    float baseMs, depthMs, rateHz, mix;
};

// OFF keeps mode I's timing so that fading out does not bend the pitch.
constexpr ChorusTargets chorusModes[4] = {
    { 3.5f, 1.6f, 0.513f, 0.0f },
    { 3.5f, 1.6f, 0.513f, 1.0f },
    { 3.5f, 1.9f, 0.863f, 1.0f },
    { 3.3f, 0.28f, 9.0f, 1.0f },
};

// The wet signal is driven into the saturation by wetDrive and divided back after it, which bends
// only its peaks. The output is divided by 1 + mixLoss x the mix,
// so that the wet and dry sum stays near the dry level.
constexpr float wetDrive = 1.3f;
constexpr float mixLoss = 0.45f;

/** The wet signal after the saturation. */
inline float saturatedWet (float damped) noexcept
{
    return saturate (clampToRange (wetDrive * damped, -dsp::saturationLimit, dsp::saturationLimit)) / wetDrive;
}
} // namespace

void Chorus::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const int length = 8 + (int) (0.03 * newSampleRate);
    lineLeft.prepare (length);
    lineRight.prepare (length);
    reset();
}

void Chorus::reset() noexcept
{
    lineLeft.clear();
    lineRight.clear();
    lfoPhase = 0.0f;
    dampLeft1 = dampLeft2 = dampRight1 = dampRight2 = 0.0f;
    baseMs = -1.0f;
    zeroInputRun = lineLeft.size();
    wake();
}

void Chorus::sleep (int n) noexcept
{
    // Running, the LFO moves on through silence: it meets the next sound where it would have.
    if (mix > 0.0f)
        lfoPhase = dsp::advancePhase (lfoPhase, rateHz / (float) sampleRate, n);
}

void Chorus::noteBlock (int n, bool silentInput, int mode, bool restsInSilence) noexcept
{
    // Lines full of zeros read the same wherever their write position stands, so a sleeping chorus
    // need not feed them.
    countProcessed (n);
    zeroInputRun = silentInput ? zeroInputRun + n : 0;
    fallAsleepIf (silentInput && zeroInputRun >= lineLeft.size() && restsInSilence, mode);
}

void Chorus::process (float* left, float* right, int n, int mode) noexcept
{
    if (! lineLeft.isPrepared())
        return;

    const bool silentInput = dsp::isSilent (left, n) && dsp::isSilent (right, n);

    if (silentInput && sleepsThrough (mode))
    {
        sleep (n); // in place: the silent block stays as it is
        return;
    }

    wake();
    const ChorusTargets& target = chorusModes[(mode >= ChorusMode::one && mode <= ChorusMode::oneAndTwo) ? mode : ChorusMode::off];

    if (baseMs < 0.0f)
    {
        baseMs = target.baseMs;
        depthMs = target.depthMs;
        rateHz = target.rateHz;
        mix = target.mix;
    }

    if (target.mix == 0.0f && mix < 0.0001f)
    {
        // Faded out: keep feeding the lines so that switching on starts with filled lines.
        mix = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            lineLeft.write (sanitise (left[i]));
            lineRight.write (sanitise (right[i]));
        }
        noteBlock (n, silentInput, mode, true);
        return;
    }

    const float fs = (float) sampleRate;
    const float samplesPerMs = fs / 1000.0f;
    const float smoothing = dsp::smoothingCoefficient (0.03f, fs);
    const float damping = dsp::onePoleCoefficient (7500.0f, fs);
    const float maxDelay = lineLeft.maxDelay();

    const auto quiet = [] (float x) { return std::abs (x) <= dsp::silenceLevel; };
    const auto settled = [&]
    {
        return dsp::glideSettled (rateHz, target.rateHz, smoothing) && dsp::glideSettled (baseMs, target.baseMs, smoothing)
               && dsp::glideSettled (depthMs, target.depthMs, smoothing) && dsp::glideSettled (mix, target.mix, smoothing);
    };

    if (settled())
    {
        processSettled (left, right, n, damping);
        noteBlock (n, silentInput, mode, quiet (dampLeft1) && quiet (dampLeft2) && quiet (dampRight1) && quiet (dampRight2));
        return;
    }

    float rate = rateHz, base = baseMs, depth = depthMs, wetMix = mix, phase = lfoPhase;
    float l1 = dampLeft1, l2 = dampLeft2, r1 = dampRight1, r2 = dampRight2;

    for (int i = 0; i < n; ++i)
    {
        rate += (target.rateHz - rate) * smoothing;
        base += (target.baseMs - base) * smoothing;
        depth += (target.depthMs - depth) * smoothing;
        wetMix += (target.mix - wetMix) * smoothing;
        phase = dsp::stepPhase (phase, rate / fs);

        const float inL = sanitise (left[i]);
        const float inR = sanitise (right[i]);
        lineLeft.write (inL);
        lineRight.write (inR);

        const float tri = (1.0f - 4.0f * std::abs (phase - 0.5f)) * depth;
        const float delayL = clampToRange ((base + tri) * samplesPerMs, 1.0f, maxDelay);
        const float delayR = clampToRange ((base - tri) * samplesPerMs, 1.0f, maxDelay);

        l1 += (lineLeft.readCubic (delayL) - l1) * damping;
        l2 += (l1 - l2) * damping;
        r1 += (lineRight.readCubic (delayR) - r1) * damping;
        r2 += (r1 - r2) * damping;

        const float wetL = saturatedWet (l2);
        const float wetR = saturatedWet (r2);

        const float norm = 1.0f + mixLoss * wetMix;
        left[i] = (inL + wetMix * wetL) / norm;
        right[i] = (inR + wetMix * wetR) / norm;
    }

    rateHz = rate;
    baseMs = base;
    depthMs = depth;
    mix = wetMix;
    lfoPhase = phase;
    dampLeft1 = l1;
    dampLeft2 = l2;
    dampRight1 = r1;
    dampRight2 = r2;

    noteBlock (n, silentInput, mode, settled() && quiet (l1) && quiet (l2) && quiet (r1) && quiet (r2));
}

void Chorus::processSettled (float* left, float* right, int n, float damping) noexcept
{
    // Settled glides make the LFO's step, the delays' base and depth and the level constants. Then a
    // stretch at a time: the phases and delays, the lines fed and their taps gathered, the cubic
    // reads (which vectorise), the damping (which carries from sample to sample) and the output
    // (which vectorises again). Each sample gets exactly the operations of the running loop.
    const float fs = (float) sampleRate;
    const float samplesPerMs = fs / 1000.0f;
    const float increment = rateHz / fs;
    const float base = baseMs, depth = depthMs, wetMix = mix;
    const float norm = 1.0f + mixLoss * wetMix;
    const float maxDelay = lineLeft.maxDelay();
    const int mask = lineLeft.mask;
    const float* const dataL = lineLeft.samples.data();
    const float* const dataR = lineRight.samples.data();

    float phase = lfoPhase;
    float l1 = dampLeft1, l2 = dampLeft2, r1 = dampRight1, r2 = dampRight2;

    constexpr int stretch = 64;
    float inL[stretch], inR[stretch], fractionL[stretch], fractionR[stretch];
    float tapsL[4][stretch], tapsR[4][stretch], readL[stretch], readR[stretch];

    for (int start = 0; start < n; start += stretch)
    {
        const int length = std::min (stretch, n - start);
        float* const l = left + start;
        float* const r = right + start;

        for (int q = 0; q < length; ++q)
        {
            phase = dsp::stepPhase (phase, increment);
            const float tri = (1.0f - 4.0f * std::abs (phase - 0.5f)) * depth;
            const float delayL = clampToRange ((base + tri) * samplesPerMs, 1.0f, maxDelay);
            const float delayR = clampToRange ((base - tri) * samplesPerMs, 1.0f, maxDelay);

            inL[q] = sanitise (l[q]);
            inR[q] = sanitise (r[q]);
            lineLeft.write (inL[q]);
            lineRight.write (inR[q]);

            // The four samples each cubic read takes, counted from the sample just written.
            const int wholeL = (int) delayL, wholeR = (int) delayR;
            fractionL[q] = delayL - (float) wholeL;
            fractionR[q] = delayR - (float) wholeR;
            const dsp::CubicTaps tapL = dsp::cubicTaps (dataL, mask, lineLeft.writeIndex - wholeL);
            const dsp::CubicTaps tapR = dsp::cubicTaps (dataR, mask, lineRight.writeIndex - wholeR);
            tapsL[0][q] = tapL.p0;
            tapsL[1][q] = tapL.p1;
            tapsL[2][q] = tapL.p2;
            tapsL[3][q] = tapL.p3;
            tapsR[0][q] = tapR.p0;
            tapsR[1][q] = tapR.p1;
            tapsR[2][q] = tapR.p2;
            tapsR[3][q] = tapR.p3;
        }

        for (int q = 0; q < length; ++q)
        {
            readL[q] = dsp::catmullRom (tapsL[0][q], tapsL[1][q], tapsL[2][q], tapsL[3][q], fractionL[q]);
            readR[q] = dsp::catmullRom (tapsR[0][q], tapsR[1][q], tapsR[2][q], tapsR[3][q], fractionR[q]);
        }

        for (int q = 0; q < length; ++q)
        {
            l1 += (readL[q] - l1) * damping;
            l2 += (l1 - l2) * damping;
            r1 += (readR[q] - r1) * damping;
            r2 += (r1 - r2) * damping;
            readL[q] = l2;
            readR[q] = r2;
        }

        const auto output = [wetMix, norm] (float in, float damped)
        {
            const float wet = saturatedWet (damped);
            return (in + wetMix * wet) / norm;
        };
        for (int q = 0; q < length; ++q)
            l[q] = output (inL[q], readL[q]);
        for (int q = 0; q < length; ++q)
            r[q] = output (inR[q], readR[q]);
    }

    lfoPhase = phase;
    dampLeft1 = l1;
    dampLeft2 = l2;
    dampRight1 = r1;
    dampRight2 = r2;
}
