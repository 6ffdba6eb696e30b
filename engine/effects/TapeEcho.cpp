#include "engine/effects/TapeEcho.h"

#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
using dsp::clampToRange;
using dsp::sanitise;
using dsp::saturate;

// What silence records through the record stage: subtracted from every recorded sample, so that
// silence records an exact 0.
constexpr float recordRest = dsp::saturate (TapeEcho::recordBias) / TapeEcho::recordGain;

// A head whose gain has faded under this is skipped.
constexpr float headOffGain = 0.00001f;

// A sum to record that, times the record gain, is under half the float spacing at the bias (2^-29,
// 1.9e-9) vanishes into the bias, and the tape records an exact zero. A tape and filters under this level keep every sum there whatever the feedback:
// three heads read with the cubic's overshoot give at most 2.2e-10, the feedback filters at most 3.8
// times that, and 110 % feedback and the gain of 1.25 still leave it under 1.3e-9.
constexpr float deadZoneLevel = 1.0e-10f;
} // namespace

void TapeEcho::prepare (double newSampleRate, float maxTime)
{
    sampleRate = newSampleRate;
    maxTimeSeconds = maxTime > 0.05f ? maxTime : 0.05f; // NaN too
    const float fs = (float) newSampleRate;

    // Three heads at the longest time, with room for the wow excursion and the right channel's offset.
    line.prepare ((int) ((maxTimeSeconds * 3.0f * 1.03f + 0.03f) * fs) + 64);

    const float twoPi = 2.0f * std::numbers::pi_v<float>;
    SpeedModulators& m = speedModulators;
    m.slow.start (0.0f, twoPi * slowWowHz / fs);
    m.medium.start (1.3f, twoPi * mediumWowHz / fs);
    m.flutter.start (0.4f, twoPi * flutterHz / fs);
    m.renormalise = {};

    m.drift = 0.0f;
    m.driftTarget = 0.0f;
    m.driftCountdown = 0;
    m.driftRandomState = 7; // the same drift after every prepare
    m.driftInterval = std::max (1, (int) (newSampleRate / 0.7));
    m.driftCoefficient = dsp::smoothingCoefficientOverSamples (fs * 5.0f / 7.0f);

    reset();
}

void TapeEcho::reset() noexcept
{
    line.clear();
    inputLowpass = recordLowpass = 0.0f;
    feedbackLowpass = 0.0f;
    feedbackTone = outputToneL = outputToneR = {};
    for (float& g : headGain)
        g = 0.0f;
    smoothedTime = -1.0f;

    // A cleared tape is silence as far back as it reaches.
    deadRun = quietRun = line.size();
    wake();
}

void TapeEcho::sleep (int n) noexcept
{
    // Only the tape-speed oscillators move on, step by step as a running echo turns them, so that
    // the wow meets the next sound exactly where it would have.
    SpeedModulators m = speedModulators;

    for (int i = 0; i < n;)
    {
        // Until the countdown runs out, the samples only turn and glide.
        const int run = std::min (n - i, m.driftCountdown - 1);

        for (int r = 0; r < run; ++r)
        {
            m.turnPhasors();
            m.glideDrift();
        }

        if (run > 0)
        {
            m.driftCountdown -= run;
            i += run;
        }

        if (i < n)
        {
            m.turnPhasors();
            m.stepDrift();
            ++i;
        }
    }

    speedModulators = m;
}

bool TapeEcho::filtersSilent (float level) const noexcept
{
    const float states[] = { inputLowpass, recordLowpass, feedbackLowpass };
    return std::all_of (std::begin (states), std::end (states), [level] (float x) { return std::abs (x) <= level; })
           && feedbackTone.silent (level) && outputToneL.silent (level) && outputToneR.silent (level);
}

void TapeEcho::process (const float* inL, const float* inR, float* outL, float* outR, int n,
                        const EchoParams& params) noexcept
{
    if (! line.isPrepared())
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
    const float fs = (float) sampleRate;

    const float timeTarget = clampToRange (params.timeSeconds, shortestTimeSeconds, maxTimeSeconds);
    const int mask = clampHeadMask (params.headMask);
    const float headTarget = headGainOf<float> (mask);
    const float gainTarget[3] = { (mask & 1) != 0 ? headTarget : 0.0f,
                                  (mask & 2) != 0 ? headTarget : 0.0f,
                                  (mask & 4) != 0 ? headTarget : 0.0f };
    const float feedbackTarget = clampToRange (params.feedback, 0.0f, maxFeedback);
    const float wowTarget = clampToRange (params.wow, 0.0f, 1.0f);
    const float widthTarget = clampToRange (params.width, 0.0f, 1.0f);

    if (smoothedTime < 0.0f)
    {
        smoothedTime = timeTarget;
        smoothedFeedback = feedbackTarget;
        smoothedWow = wowTarget;
        smoothedWidth = widthTarget;
        for (int k = 0; k < 3; ++k)
            headGain[k] = gainTarget[k];
    }

    const float timeCoefficient = dsp::smoothingCoefficient (0.35f, fs);
    const float paramCoefficient = dsp::smoothingCoefficient (0.03f, fs);
    const float headCoefficient = dsp::smoothingCoefficient (0.02f, fs);
    const float inputCoefficient = dsp::onePoleCoefficient (45.0f, fs);
    const float feedbackCoefficient = dsp::onePoleCoefficient (feedbackHighpassHz, fs);
    const float recordCoefficient = dsp::onePoleCoefficient (recordDcHz, fs);
    const float bump180Coefficient = dsp::onePoleCoefficient (bumpHighHz, fs);
    const float bump70Coefficient = dsp::onePoleCoefficient (bumpLowHz, fs);
    const float toneCoefficient = dsp::onePoleCoefficient (toneHz (params.tone), fs);

    float panL[3], panR[3];
    headPans (widthTarget, panL, panR);
    const float headSpacing[3] = { 1.0f, 2.0f, 3.0f };
    const float rightSpacing[3] = { 1.0f, std::sqrt (2.0f), std::sqrt (3.0f) };
    const float maxDelay = line.maxDelay();

    float time = smoothedTime, feedback = smoothedFeedback, wow = smoothedWow, width = smoothedWidth;
    float gain0 = headGain[0], gain1 = headGain[1], gain2 = headGain[2];
    SpeedModulators modulators = speedModulators;

    float inLp = inputLowpass, recLp = recordLowpass;
    float fbLp = feedbackLowpass;
    RepeatTone fbTone = feedbackTone, toneL = outputToneL, toneR = outputToneR;

    // The heads read at least 10 ms back, so a block shorter than that reads only tape recorded
    // before it: the reads of a whole block go first, then the filters and the record stage.
    constexpr int maxBlock = dsp::cubicBlock;
    const float* tape = line.samples.data();
    const int tapeMask = line.mask;
    float recordPeak = 0.0f, outputPeak = 0.0f;

    for (int blockStart = 0; blockStart < n; blockStart += maxBlock)
    {
        const int length = std::min (maxBlock, n - blockStart);
        float delayL[3][maxBlock], delayR[3][maxBlock], gainOf[3][maxBlock], feedbackOf[maxBlock];

        for (int q = 0; q < length; ++q)
        {
            time += (timeTarget - time) * timeCoefficient;
            feedback += (feedbackTarget - feedback) * paramCoefficient;
            wow += (wowTarget - wow) * paramCoefficient;
            width += (widthTarget - width) * paramCoefficient;
            gain0 += (gainTarget[0] - gain0) * headCoefficient;
            gain1 += (gainTarget[1] - gain1) * headCoefficient;
            gain2 += (gainTarget[2] - gain2) * headCoefficient;

            modulators.turnPhasors();
            modulators.stepDrift();

            const float wowAmount = wow > 0.0f ? wow : 0.0f;
            const float speed = (slowWowDepth * modulators.slow.sine + mediumWowDepth * modulators.medium.sine
                                 + driftDepth * modulators.drift + flutterDepth * modulators.flutter.sine)
                                * (wowAmount * std::sqrt (wowAmount));
            const float baseDelay = (1.0f + speed) * fs * time;
            const float rightOffset = width * 0.006f * fs;

            // Without the offset the right channel reads the left tap, which is the same read.
            for (int k = 0; k < 3; ++k)
            {
                const float d = clampToRange (baseDelay * headSpacing[k], 1.0f, maxDelay);
                delayL[k][q] = d;
                delayR[k][q] = rightOffset > 0.5f ? clampToRange (d + rightSpacing[k] * rightOffset, 1.0f, maxDelay) : d;
            }
            gainOf[0][q] = gain0;
            gainOf[1][q] = gain1;
            gainOf[2][q] = gain2;
            feedbackOf[q] = feedback;
        }

        // A block may read ahead only if every read lies before it and clear of the ring's wrap. Head 1
        // left reads nearest and head 3 right furthest: the heads sit at 1, 2 and 3 times one delay.
        float shortest = maxDelay, longest = 1.0f;
        for (int q = 0; q < length; ++q)
        {
            shortest = std::min (shortest, delayL[0][q]);
            longest = std::max (longest, delayR[2][q]);
        }
        const bool readAhead = (int) shortest >= length && (int) longest + length + 3 < tapeMask;
        const int step = readAhead ? length : 1;
        const int w0 = line.writeIndex;

        for (int from = 0; from < length; from += step)
        {
            const int to = from + step;
            float tapL[3][maxBlock], tapR[3][maxBlock];
            for (int k = 0; k < 3; ++k)
            {
                dsp::cubicReads (tape, tapeMask, w0, delayL[k], tapL[k], from, to);
                dsp::cubicReads (tape, tapeMask, w0, delayR[k], tapR[k], from, to);
            }

            for (int q = from; q < to; ++q)
            {
                float mono = 0.0f, sumL = 0.0f, sumR = 0.0f;
                for (int k = 0; k < 3; ++k)
                {
                    const float g = gainOf[k][q];
                    if (g < headOffGain)
                        continue;
                    mono += g * tapL[k][q];
                    sumL += panL[k] * g * tapL[k][q];
                    sumR += panR[k] * g * tapR[k][q];
                }

                const float yL = toneL.process (sumL, toneCoefficient, bump180Coefficient, bump70Coefficient, headBump)
                                 * repeatLevel;
                const float yR = toneR.process (sumR, toneCoefficient, bump180Coefficient, bump70Coefficient, headBump)
                                 * repeatLevel;
                const float bumped =
                    fbTone.process (mono, toneCoefficient, bump180Coefficient, bump70Coefficient, headBump);
                fbLp += (bumped - fbLp) * feedbackCoefficient;
                const float repeats = bumped - fbLp;

                const int i = blockStart + q;
                const float mid = (sanitise (inL[i]) + sanitise (inR[i])) * 0.5f;
                inLp += (mid - inLp) * inputCoefficient;
                const float x = mid - inLp;
                const float v = clampToRange ((x + feedbackOf[q] * repeats) * recordGain + recordBias,
                                              -dsp::saturationLimit, dsp::saturationLimit);
                const float recorded = saturate (v) / recordGain - recordRest;
                recLp += (recorded - recLp) * recordCoefficient;
                const float written = recorded - recLp;
                line.write (written);
                recordPeak = std::max (recordPeak, std::abs (written));

                outL[i] = yL;
                outR[i] = yR;
                outputPeak = std::max (outputPeak, std::max (std::abs (yL), std::abs (yR)));
            }
        }
    }

    smoothedTime = time;
    smoothedFeedback = feedback;
    smoothedWow = wow;
    smoothedWidth = width;
    headGain[0] = gain0;
    headGain[1] = gain1;
    headGain[2] = gain2;
    speedModulators = modulators;
    inputLowpass = inLp;
    recordLowpass = recLp;
    feedbackLowpass = fbLp;
    feedbackTone = fbTone;
    outputToneL = toneL;
    outputToneR = toneR;

    // Asleep once the tape holds silence as far back as any head can read, the filters have died
    // away and the glides rest on their targets. The usual silence is enough while the loop gain is
    // under one (three heads in phase add up to sqrt 3, the head bump to 1.03); above it the rest of
    // a repeat could grow back, unless it lies in the record stage's dead zone.
    countProcessed (n);
    const float loudest = std::max (recordPeak, outputPeak);
    quietRun = silentInput && loudest <= dsp::silenceLevel ? quietRun + n : 0;
    deadRun = silentInput && loudest <= deadZoneLevel ? deadRun + n : 0;

    const bool settled = dsp::glideSettled (smoothedTime, timeTarget, timeCoefficient)
                         && dsp::glideSettled (smoothedFeedback, feedbackTarget, paramCoefficient)
                         && dsp::glideSettled (smoothedWow, wowTarget, paramCoefficient)
                         && dsp::glideSettled (smoothedWidth, widthTarget, paramCoefficient)
                         && dsp::glideSettled (headGain[0], gainTarget[0], headCoefficient)
                         && dsp::glideSettled (headGain[1], gainTarget[1], headCoefficient)
                         && dsp::glideSettled (headGain[2], gainTarget[2], headCoefficient);
    const int64_t tapeLength = line.size();
    const float loopGainBound = smoothedFeedback * (headGain[0] + headGain[1] + headGain[2]) * 1.1f;
    const bool silent = (deadRun >= tapeLength && filtersSilent (deadZoneLevel))
                        || (quietRun >= tapeLength && loopGainBound < 1.0f && filtersSilent (dsp::silenceLevel));
    fallAsleepIf (silentInput && settled && silent, params);
}
