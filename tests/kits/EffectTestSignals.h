#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

/** Stereo test signals and measurements shared by the effect tests. */
struct StereoSignal
{
    explicit StereoSignal (int n = 0) : left ((std::size_t) n, 0.0f), right ((std::size_t) n, 0.0f) {}

    int size() const { return (int) left.size(); }

    std::vector<float> left, right;
};

/** Repeatable white noise in -amplitude..amplitude (32-bit xorshift). */
inline StereoSignal makeNoise (int n, float amplitude, uint32_t seed = 0x1234567u)
{
    StereoSignal s (n);
    auto next = [&seed]
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return (float) seed / 4294967296.0f * 2.0f - 1.0f;
    };
    for (int i = 0; i < n; ++i)
    {
        s.left[(std::size_t) i] = next() * amplitude;
        s.right[(std::size_t) i] = next() * amplitude;
    }
    return s;
}

inline StereoSignal makeSine (int n, double hz, double sampleRate, float amplitude)
{
    StereoSignal s (n);
    for (int i = 0; i < n; ++i)
        s.left[(std::size_t) i] = s.right[(std::size_t) i]
            = amplitude * (float) std::sin (2.0 * 3.14159265358979 * hz * i / sampleRate);
    return s;
}

inline StereoSignal makeImpulse (int n, float amplitude)
{
    StereoSignal s (n);
    s.left[0] = s.right[0] = amplitude;
    return s;
}

/** Runs an in-place stereo effect over the whole signal in blocks of blockSize samples. */
inline void processInBlocks (StereoSignal& s, int blockSize, const std::function<void (float*, float*, int)>& process)
{
    for (int start = 0; start < s.size(); start += blockSize)
        process (s.left.data() + start, s.right.data() + start, std::min (blockSize, s.size() - start));
}

inline double rms (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(std::size_t) i] * x[(std::size_t) i];
    return to > from ? std::sqrt (sum / (to - from)) : 0.0;
}

inline double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

inline float peakMagnitude (const std::vector<float>& x, int from = 0, int to = -1)
{
    if (to < 0)
        to = (int) x.size();
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max (peak, std::abs (x[(std::size_t) i]));
    return peak;
}

/** Index of the largest magnitude in [from, to). */
inline int peakIndex (const std::vector<float>& x, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (x[(std::size_t) i]) > std::abs (x[(std::size_t) best]))
            best = i;
    return best;
}

/** Index of the first sample whose magnitude exceeds threshold, or -1. */
inline int firstAbove (const std::vector<float>& x, float threshold)
{
    for (int i = 0; i < (int) x.size(); ++i)
        if (std::abs (x[(std::size_t) i]) > threshold)
            return i;
    return -1;
}

inline bool allFinite (const StereoSignal& s)
{
    return std::all_of (s.left.begin(), s.left.end(), [] (float v) { return std::isfinite (v); })
           && std::all_of (s.right.begin(), s.right.end(), [] (float v) { return std::isfinite (v); });
}

/** Input blocks that a broken voice or host could hand an effect. */
inline StereoSignal makeHostileSignal (int n)
{
    StereoSignal s = makeNoise (n, 0.5f, 99u);
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 1.0e30f, -std::numeric_limits<float>::max() };
    for (int i = 0; i < n; i += 37)
    {
        s.left[(std::size_t) i] = specials[(i / 37) % 5];
        s.right[(std::size_t) i] = specials[(i / 37 + 2) % 5];
    }
    return s;
}

/** Expects blocks of 1, 7, 64, 512 and 4096 samples to give, bit for bit, what one call of all
    `length` samples gives; render (blockSize) runs a fresh effect over the whole signal. */
inline void expectSameForEveryBlockSize (int length, const std::function<StereoSignal (int blockSize)>& render)
{
    const auto reference = render (length);
    for (const int blockSize : { 1, 7, 64, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        const auto s = render (blockSize);
        EXPECT_EQ (s.left, reference.left);
        EXPECT_EQ (s.right, reference.right);
    }
}
