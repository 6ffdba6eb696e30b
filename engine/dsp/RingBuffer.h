#pragma once

#include "engine/dsp/LineView.h"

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
    float maxDelay() const noexcept { return dsp::longestDelay (mask); }

    void write (float x) noexcept
    {
        samples[(std::size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    /** Linear read; a delay of 0 is the sample written last. The delay is clamped (NaN reads as 0). */
    float readInterpolated (float delay) const noexcept
    {
        return dsp::linearRead (samples.data(), mask, writeIndex, dsp::ReadPoint (delay, maxDelay()));
    }

    /** Catmull-Rom read between the samples delay and delay + 1 behind the newest; the caller
        keeps the delay within [1, maxDelay()]. */
    float readCubic (float delay) const noexcept { return dsp::cubicRead (samples.data(), mask, writeIndex, delay); }

    /** The storage and write position for a sample loop's locals; the loop stores the write position back. */
    dsp::LineView view() noexcept { return { samples.data(), mask, writeIndex }; }

    std::vector<float> samples;
    int32_t mask = 0;
    int32_t writeIndex = 0;
};
