#pragma once

#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <vector>

/** The reads of a power-of-two delay line, written once for every line of the engine: the linear
    and the Catmull-Rom read, a line's storage and write position held in locals for a sample loop,
    and block forms of the reads that the compiler can vectorise. RingBuffer reads through them. */
namespace dsp
{
/** The length of a line that holds a delay of n samples: at least n + 8, at least 16, a power of two. */
constexpr int lineLength (int n) noexcept
{
    int length = 16;
    while (length < n + 8)
        length *= 2;
    return length;
}

/** The longest delay a read of a line with this mask may ask for: the cubic read looks three
    samples past its point. */
constexpr float longestDelay (int mask) noexcept
{
    return (float) (mask - 6);
}

/** A linear read position: the whole samples behind the newest and the fraction toward the next. */
struct ReadPoint
{
    ReadPoint() = default;

    /** The delay clamped to 0..maxDelay (NaN reads as 0). */
    ReadPoint (float delay, float maxDelay) noexcept
    {
        float d = delay > 0.0f ? delay : 0.0f;
        d = d < maxDelay ? d : maxDelay;
        whole = (int) d;
        fraction = d - (float) whole;
    }

    static ReadPoint of (int whole, float fraction) noexcept
    {
        ReadPoint p;
        p.whole = whole;
        p.fraction = fraction;
        return p;
    }

    int whole = 0;
    float fraction = 0.0f;
};

/** The two samples a linear read takes, the nearer first, from base = the write index less the
    read's whole samples. */
struct LinearTaps
{
    float nearer, further;
};

inline LinearTaps linearTaps (const float* data, int mask, int base) noexcept
{
    return { data[(base - 1) & mask], data[(base - 2) & mask] };
}

/** The linear read at p; the nearer sample is `whole` behind the newest, writeIndex being where
    the next sample goes. */
inline float linearRead (const float* data, int mask, int writeIndex, ReadPoint p) noexcept
{
    const LinearTaps t = linearTaps (data, mask, writeIndex - p.whole);
    return t.nearer + (t.further - t.nearer) * p.fraction;
}

/** The four samples a Catmull-Rom read takes, newest first, from base = the write index less the
    delay's whole samples (at least 1): the curve runs between p1 and p2. */
struct CubicTaps
{
    float p0, p1, p2, p3;
};

inline CubicTaps cubicTaps (const float* data, int mask, int base) noexcept
{
    return { data[base & mask], data[(base - 1) & mask], data[(base - 2) & mask], data[(base - 3) & mask] };
}

/** The Catmull-Rom read between the samples delay and delay + 1 behind the newest; the caller
    keeps the delay within [1, longestDelay (mask)]. */
inline float cubicRead (const float* data, int mask, int writeIndex, float delay) noexcept
{
    const int whole = (int) delay;
    const CubicTaps t = cubicTaps (data, mask, writeIndex - whole);
    return catmullRom (t.p0, t.p1, t.p2, t.p3, delay - (float) whole);
}

/** The most samples one call of cubicReads takes. */
constexpr int cubicBlock = 64;

/** out[q] = the cubic read at delays[q] for q in [from, to), to at most cubicBlock, the write index
    standing at w0 + q for sample q: the samples are gathered first, then the curves, which vectorise.
    Out of line: a caller that reads several lines a block calls it once for each. */
void cubicReads (const float* data, int mask, int w0, const float* delays, float* out, int from, int to) noexcept;

/** A line's storage and write position held in locals for a sample loop. */
struct LineView
{
    LineView() = default;
    LineView (float* lineData, int lineMask, int lineWriteIndex) noexcept
        : data (lineData), mask (lineMask), writeIndex (lineWriteIndex), maxDelay (longestDelay (lineMask)) {}

    void write (float x) noexcept
    {
        data[writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    float read (ReadPoint p) const noexcept { return linearRead (data, mask, writeIndex, p); }

    /** Zeroes every sample and rewinds the write position. */
    void clear() noexcept
    {
        std::fill (data, data + mask + 1, 0.0f);
        writeIndex = 0;
    }

    /** A Schroeder allpass step on this line: d = the read at p, v = x + gain d is written, and the
        result is d - gain v. */
    float allpass (float x, float gain, ReadPoint p) noexcept
    {
        const float d = read (p);
        const float v = x + gain * d;
        write (v);
        return d - gain * v;
    }

    float* data = nullptr;
    int mask = 0;
    int writeIndex = 0;
    float maxDelay = 0.0f;
};

/** Sizes `samples` for a line of n samples (lineLength), zeroed, and views it from its start. It
    allocates, and is called only from the prepare functions. */
inline LineView prepareLine (std::vector<float>& samples, int n)
{
    samples.assign ((std::size_t) lineLength (n), 0.0f);
    return { samples.data(), (int) samples.size() - 1, 0 };
}

/* Block forms of the linear reads, for stretches of samples whose read points stay put. Each works
   through runs in which no index wraps, so that the compiler can vectorise the arithmetic; every
   sample gets exactly the operations of the per-sample form. */

/** Splits a block that has been written to the line already (w0: the write index before it) into
    runs in which neither sample of the linear read at p wraps, and calls
    each (first sample, nearer samples, further samples, run length). */
template <typename Run>
inline void forEachLinearRun (const LineView& line, int w0, ReadPoint p, int length, Run&& each) noexcept
{
    const int size = line.mask + 1;
    for (int q = 0; q < length;)
    {
        const int nearIndex = (w0 + q - p.whole) & line.mask;
        const int farIndex = (nearIndex - 1) & line.mask;
        const int run = std::min ({ length - q, size - nearIndex, size - farIndex });
        each (q, line.data + nearIndex, line.data + farIndex, run);
        q += run;
    }
}

/** out[q] = the linear read at p for sample q, the line having been written through the block. */
inline void linearReads (const LineView& line, int w0, ReadPoint p, float* out, int length) noexcept
{
    forEachLinearRun (line, w0, p, length, [out, p] (int q, const float* nearer, const float* further, int run)
    {
        for (int r = 0; r < run; ++r)
            out[q + r] = nearer[r] + (further[r] - nearer[r]) * p.fraction;
    });
}

/** acc[q] += gain x the linear read at p for sample q, the line having been written through the block. */
inline void accumulateLinearReads (const LineView& line, int w0, ReadPoint p, float gain, float* acc, int length) noexcept
{
    forEachLinearRun (line, w0, p, length, [acc, p, gain] (int q, const float* nearer, const float* further, int run)
    {
        float* out = acc + q;
        for (int r = 0; r < run; ++r)
            out[r] += gain * (nearer[r] + (further[r] - nearer[r]) * p.fraction);
    });
}

/** The allpass step over a block, in place; the caller keeps the block no longer than the delay,
    so every read is of a sample written before the block. gains: one per sample, or null for gain. */
inline void allpassBlock (LineView& line, ReadPoint p, float gain, const float* gains, float* x, int length) noexcept
{
    const int size = line.mask + 1;
    const int w0 = line.writeIndex;
    for (int q = 0; q < length;)
    {
        const int nearIndex = (w0 + q - p.whole - 1) & line.mask;
        const int farIndex = (nearIndex - 1) & line.mask;
        const int writeIndex = (w0 + q) & line.mask;
        const int run = std::min ({ length - q, size - nearIndex, size - farIndex, size - writeIndex });
        const float* nearRun = line.data + nearIndex;
        const float* farRun = line.data + farIndex;
        float* writeRun = line.data + writeIndex;
        float* io = x + q;
        if (gains == nullptr)
        {
            for (int r = 0; r < run; ++r)
            {
                const float d = nearRun[r] + (farRun[r] - nearRun[r]) * p.fraction;
                const float v = io[r] + gain * d;
                writeRun[r] = v;
                io[r] = d - gain * v;
            }
        }
        else
        {
            const float* g = gains + q;
            for (int r = 0; r < run; ++r)
            {
                const float d = nearRun[r] + (farRun[r] - nearRun[r]) * p.fraction;
                const float v = io[r] + g[r] * d;
                writeRun[r] = v;
                io[r] = d - g[r] * v;
            }
        }
        q += run;
    }
    line.writeIndex = (w0 + length) & line.mask;
}
} // namespace dsp
