#pragma once

#include "engine/dsp/DspMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/** A power-of-two float delay line with masked indexing and linear or cubic reads. */
class RingBuffer
{
public:
    /** Allocates at least n + 8 samples (16 at least, rounded up to a power of two) and clears them. */
    void prepare (int n);

    /** Zeroes every sample and rewinds the write position; allocates nothing. */
    void clear() noexcept;

    bool isPrepared() const noexcept { return ! samples.empty(); }
    int size() const noexcept { return (int) samples.size(); }

    /** The longest delay a read may ask for: the cubic read looks three samples past its point. */
    float maxDelay() const noexcept { return (float) (mask - 6); }

    void write (float x) noexcept
    {
        samples[(std::size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    /** Linear read; a delay of 0 is the sample written last. The delay is clamped (NaN reads as 0). */
    float readInterpolated (float delay) const noexcept
    {
        const float hi = (float) (mask - 6);
        float d = delay > 0.0f ? delay : 0.0f;
        d = d < hi ? d : hi;
        const int whole = (int) d;
        const int i = (writeIndex - whole - 1) & mask;
        const float* const data = samples.data();
        // Both samples side by side unless the pair straddles the wrap.
        const float a = data[i];
        const float b = i >= 1 ? data[i - 1] : data[mask];
        return a + (b - a) * (d - (float) whole);
    }

    /** Catmull-Rom read between the samples delay and delay + 1 behind the newest; the caller
        keeps the delay within [1, maxDelay()]. */
    float readCubic (float delay) const noexcept
    {
        const int whole = (int) delay;
        const int i = writeIndex - whole;
        const float f = delay - (float) whole;
        const float* const data = samples.data();
        const int i0 = i & mask;
        float p0, p1, p2, p3;
        if (i0 >= 3) // the four samples side by side, as they are but near the wrap
        {
            p0 = data[i0];
            p1 = data[i0 - 1];
            p2 = data[i0 - 2];
            p3 = data[i0 - 3];
        }
        else
        {
            p0 = data[i0];
            p1 = data[(i - 1) & mask];
            p2 = data[(i - 2) & mask];
            p3 = data[(i - 3) & mask];
        }
        return dsp::catmullRom (p0, p1, p2, p3, f);
    }

    std::vector<float> samples;
    int32_t mask = 0;
    int32_t writeIndex = 0;
};
