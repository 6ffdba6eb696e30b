#pragma once

#include "engine/dsp/DspMath.h"
#include "engine/dsp/LineView.h"
#include "engine/dsp/LoopHints.h"
#include "engine/dsp/Phasor.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <numbers>

/** The bloom's allpass gain at a bloom amount (0..1): more bloom, more diffusion. In float for the
    reverb and in double for the tail estimate. */
template <std::floating_point T>
constexpr T bloomAllpassGain (T amount) noexcept
{
    return T (0.45) + T (0.25) * amount;
}

/** The stages of the space reverb's sample loop. Each holds its state and this call's constants as
    its own members; the reverb keeps them, and its loop works on local copies, which the compiler
    keeps in registers (it cannot keep the reverb's members there across the stores into the lines)
    and which go back to the reverb when the loop ends. The lines' samples belong to the reverb; a
    stage holds views of them. A stage that the input block also runs has a block form too, which
    gives every sample exactly the operations of its sample form. The stages with arrays start on a
    cache line, which keeps the loop's copies of them and its vector loads of their arrays fast. */
namespace spacereverb
{
using dsp::accumulateLinearReads;
using dsp::allpassBlock;
using dsp::clampToRange;
using dsp::linearReads;
using dsp::LineView;
using dsp::nextRandomFloat;
using dsp::nextRandomInt;
using dsp::ReadPoint;
using dsp::sanitise;
using dsp::saturate;

// A shimmer, bloom or early level at or under this counts as off, and its stage is skipped.
constexpr float amountOff = 0.001f;

// The longest stretch the input side runs as one block.
constexpr int maxInputBlock = 128;

constexpr float invSqrt8 = 0.35355338f;

/** Quantises in the square-root domain: fine steps near silence, coarse ones near full scale. */
inline float quantize (float levels, float x) noexcept
{
    const float q = std::round (std::sqrt (std::abs (x)) * levels) / levels;
    return std::copysign (q * q, x);
}

/** The eight network lines' modulators: per line a slow and a fast LFO as rotating (cos, sin)
    phasors with their steps, and a random drift gliding to targets drawn at random intervals. */
struct ReverbLineModulators
{
    float slowCos[8], slowSin[8], slowStepCos[8], slowStepSin[8];
    float fastCos[8], fastSin[8], fastStepCos[8], fastStepSin[8];
    float driftValue[8], driftTarget[8], driftCoefficient[8];
    int driftCountdown[8], driftInterval[8];
    uint64_t driftRandomState[8];
    dsp::RenormaliseCountdown renormalise;
};

// Butterflies (a, b) -> (a + b, a - b) at strides 1, 2 and 4, written out so that the sample loop
// inlines them.
PLINKWELL_STAGE_INLINE void walshHadamard8 (float* values) noexcept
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
PLINKWELL_STAGE_INLINE void turnLinePhasors (float* slowC, float* slowS, const float* slowStepC, const float* slowStepS,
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
PLINKWELL_STAGE_INLINE void countDownDrifts (int* countdown, uint64_t* randomState, const int* interval, float* target) noexcept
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
struct alignas (64) PreDelay
{
    LineView left, right;
    float delay = -1.0f; // smoothed, samples; negative until the first call sets it
    float target = 0.0f; // this call's
    float earlyTimeL[12] {}, earlyTimeR[12] {}; // the mode's taps, ms at size scale 1
    float earlyGainL[12] {}, earlyGainR[12] {};
    float earlyDelayL[12] {}, earlyDelayR[12] {}; // this call's tap delays behind the pre-delay, samples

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

    void clear() noexcept
    {
        left.clear();
        right.clear();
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

    void clear() noexcept
    {
        lowCutL = lowCutR = toneL = toneR = 0.0f;
        vintageL = vintageR = {};
    }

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
struct alignas (64) Diffusers
{
    LineView left[6], right[6];
    float delayL[6] {}, delayR[6] {};
    ReadPoint pointL[6], pointR[6];
    int count = 0; // this call's, from here on
    float gain = 0.0f;
    float targetL[6] {}, targetR[6] {};

    void clear() noexcept
    {
        for (int j = 0; j < 6; ++j)
        {
            left[j].clear();
            right[j].clear();
        }
    }

    /** True when every delay in use rests on its target (see dsp::glideSettled). */
    bool settled (float coefficient) const noexcept
    {
        bool settled = true;
        for (int j = 0; j < count; ++j)
            settled = settled && dsp::glideSettled (delayL[j], targetL[j], coefficient)
                      && dsp::glideSettled (delayR[j], targetR[j], coefficient);
        return settled;
    }

    PLINKWELL_STAGE_INLINE void glideToward (float coefficient) noexcept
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
    float target[3] {}; // this call's

    void clear() noexcept
    {
        for (auto& line : stage)
            line.clear();
    }

    bool settled (float coefficient) const noexcept
    {
        bool settled = true;
        for (int j = 0; j < 3; ++j)
            settled = settled && dsp::glideSettled (delay[j], target[j], coefficient);
        return settled;
    }

    PLINKWELL_STAGE_INLINE static void mix (float& xL, float& xR, float y, float b) noexcept
    {
        xL = (1.0f - 0.6f * b) * xL + 0.9f * b * y;
        xR = (1.0f - 0.6f * b) * xR + 0.9f * b * y;
    }

    PLINKWELL_STAGE_INLINE void glideToward (float coefficient) noexcept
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
struct alignas (64) Network
{
    ReverbLineModulators modulators {};

    float* lineData[8] {};
    int lineMask[8] {}, lineW[8] {};
    float lineD[8] {}, lineMax = 0.0f; // lineD: the lines' smoothed delays, samples
    float* dataA[8] {};
    int maskA[8] {}, writeA[8] {};
    float maxA[8] {}, delayA[8] {};
    float* dataB[8] {};
    int maskB[8] {}, writeB[8] {};
    float maxB[8] {}, delayB[8] {};
    ReadPoint pointB[8];

    float damp[8] {}, lowCut[8] {}; // the damping low-pass and the 28 Hz low cut, subtracted: the DC guard

    // This call's.
    float dampC[8] {}, feedbackG[8] {};
    float gainA = 0.0f, gainB = 0.0f, lowCutC = 0.0f, modulationSamples = 0.0f;
    float lineTarget[8] {}, targetA[8] {}, targetB[8] {};

    float peak[8] {}; // the loudest write into each line and its allpasses, in the current call

    /** Line i's storage: the line itself and its allpasses A and B. */
    void attach (int i, LineView line, LineView a, LineView b) noexcept
    {
        lineData[i] = line.data;
        lineMask[i] = line.mask;
        lineW[i] = line.writeIndex;
        lineMax = line.maxDelay;
        dataA[i] = a.data;
        maskA[i] = a.mask;
        writeA[i] = a.writeIndex;
        maxA[i] = a.maxDelay;
        dataB[i] = b.data;
        maskB[i] = b.mask;
        writeB[i] = b.writeIndex;
        maxB[i] = b.maxDelay;
    }

    /** Empties the lines and their allpasses and the loop's filters; the delays and modulators stay. */
    void clear() noexcept
    {
        for (int i = 0; i < 8; ++i)
        {
            std::fill (lineData[i], lineData[i] + lineMask[i] + 1, 0.0f);
            std::fill (dataA[i], dataA[i] + maskA[i] + 1, 0.0f);
            std::fill (dataB[i], dataB[i] + maskB[i] + 1, 0.0f);
            lineW[i] = writeA[i] = writeB[i] = 0;
            damp[i] = lowCut[i] = 0.0f;
        }
    }

    bool settled (float coefficient) const noexcept
    {
        bool settled = true;
        for (int i = 0; i < 8; ++i)
            settled = settled && dsp::glideSettled (lineD[i], lineTarget[i], coefficient)
                      && dsp::glideSettled (delayA[i], targetA[i], coefficient)
                      && dsp::glideSettled (delayB[i], targetB[i], coefficient);
        return settled;
    }

    PLINKWELL_STAGE_INLINE void glideToward (float coefficient) noexcept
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

    /** The allpasses' fixed delays at the rate fs: 3.1 and 4.7 ms left, 3.7 and 5.3 ms right. */
    void place (float fs) noexcept
    {
        const float delays[4] = { 3.1f * fs / 1000.0f, 4.7f * fs / 1000.0f, 3.7f * fs / 1000.0f, 5.3f * fs / 1000.0f };
        for (int j = 0; j < 4; ++j)
            point[j] = ReadPoint (delays[j], stage[j].maxDelay);
    }

    void clear() noexcept
    {
        for (auto& line : stage)
            line.clear();
        lowCutL = lowCutR = 0.0f;
    }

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
    float step = 0.0f, window = 0.0f, highpassC = 0.0f, lowpassC = 0.0f; // this call's

    /** Empties the loop; the read sweep's phase runs on. */
    void clearLoop() noexcept
    {
        line.clear();
        highpass = lowpass = output = 0.0f;
    }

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
    float holdIncrement = 0.0f, levels = 0.0f, lowpassC = 0.0f; // this call's
    float hold = 0.0f, heldL = 0.0f, heldR = 0.0f;
    LowpassPair left, right;

    void clear() noexcept
    {
        hold = heldL = heldR = 0.0f;
        left = right = {};
    }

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
            yL = quantize (levels, yL);
            yR = quantize (levels, yR);
        }
        yL = left.process (yL, lowpassC);
        yR = right.process (yR, lowpassC);
    }
};
} // namespace spacereverb
