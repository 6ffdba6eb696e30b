#include "engine/effects/Drive.h"

#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace
{
using dsp::clampToRange;
using dsp::sanitise;
using dsp::saturate;

/** The drive's curve at one amount a: the input is raised by up to 6 times and biased off centre
    (so that the saturation adds even harmonics), the rest level of the bias taken away again and
    the wet signal scaled back toward the dry level (by the gain, at most 2.2); it is blended in by
    a, and the output compensation keeps the loudness from climbing with the amount. */
struct DriveCurve
{
    explicit DriveCurve (float a) noexcept
        : amount (a),
          gain (1.0f + 5.0f * a * a),
          bias (0.12f * a),
          compensation (1.0f / (1.0f + 0.55f * a)),
          restZ (saturate (clampToRange (bias, -dsp::saturationLimit, dsp::saturationLimit))),
          wetDivisor (std::min (gain, 2.2f))
    {
    }

    /** A sample, sanitised, through the curve and blended in; before the DC blocker. */
    float shape (float input) const noexcept
    {
        const float x = sanitise (input);
        const float wet = (saturate (clampToRange (x * gain + bias, -dsp::saturationLimit, dsp::saturationLimit)) - restZ) / wetDivisor;
        return x + (wet - x) * amount;
    }

    float amount, gain, bias, compensation, restZ, wetDivisor;
};
} // namespace

void Drive::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void Drive::reset() noexcept
{
    amount = 0.0f;
    dcLeft = 0.0f;
    dcRight = 0.0f;
    wake();
}

void Drive::process (float* left, float* right, int n, float amountTarget) noexcept
{
    const bool silentInput = dsp::isSilent (left, n) && dsp::isSilent (right, n);

    if (silentInput && sleepsThrough (amountTarget))
        return; // in place: the silent block stays as it is

    const float target = clampToRange (amountTarget, 0.0f, 1.0f);
    const float fs = (float) sampleRate;
    const float smoothing = dsp::smoothingCoefficient (0.02f, fs);
    const float dcCoefficient = dsp::onePoleCoefficient (8.0f, fs);

    // Silent input through a settled amount only lets the DC blocker die away: once it has, the
    // block can be skipped. Blocks passed untouched are not counted as processed.
    if (target < 0.0001f && amount < 0.0001f)
    {
        amount = 0.0f;
        fallAsleepIf (silentInput, amountTarget);
        return;
    }

    float a = amount;
    float stateL = dcLeft;
    float stateR = dcRight;

    if (dsp::glideSettled (a, target, smoothing))
    {
        // A settled amount shapes every sample with the same curve: work the curve out once, run it
        // over a stretch (which vectorises), then the DC blockers, which carry from sample to sample.
        const DriveCurve curve (a);
        const float compensation = curve.compensation;

        constexpr int stretch = 64;
        float shapedL[stretch], shapedR[stretch];
        for (int start = 0; start < n; start += stretch)
        {
            const int length = std::min (stretch, n - start);
            float* const l = left + start;
            float* const r = right + start;
            for (int i = 0; i < length; ++i)
            {
                shapedL[i] = curve.shape (l[i]);
                shapedR[i] = curve.shape (r[i]);
            }
            for (int i = 0; i < length; ++i)
            {
                stateL += (shapedL[i] - stateL) * dcCoefficient;
                l[i] = (shapedL[i] - stateL) * compensation;
                stateR += (shapedR[i] - stateR) * dcCoefficient;
                r[i] = (shapedR[i] - stateR) * compensation;
            }
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            a += (target - a) * smoothing;
            const DriveCurve curve (a);

            const float mL = curve.shape (left[i]);
            stateL += (mL - stateL) * dcCoefficient;
            left[i] = (mL - stateL) * curve.compensation;

            const float mR = curve.shape (right[i]);
            stateR += (mR - stateR) * dcCoefficient;
            right[i] = (mR - stateR) * curve.compensation;
        }
    }

    amount = a;
    dcLeft = stateL;
    dcRight = stateR;

    countProcessed (n);
    fallAsleepIf (silentInput && dsp::glideSettled (amount, target, smoothing) && std::abs (dcLeft) <= dsp::silenceLevel
                      && std::abs (dcRight) <= dsp::silenceLevel,
                  amountTarget);
}
