#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

/** Small arithmetic shared by the engine's DSP units: clamping, input sanitising, the engine's
    saturation curve and JUCE's random-number algorithm on a caller-owned state. */
namespace dsp
{
/** x limited to lo..hi; a NaN becomes lo. */
inline float clampToRange (float x, float lo, float hi) noexcept
{
    x = x > lo ? x : lo;
    return x < hi ? x : hi;
}

/** Keeps NaN, infinities and absurd levels out of filter and delay states, which would hold
    them for good: non-finite samples become 0, the rest is limited to +-1e6. */
inline float sanitise (float x) noexcept
{
    return std::isfinite (x) ? clampToRange (x, -1.0e6f, 1.0e6f) : 0.0f;
}

/** The engine's soft saturation x (x^2 + 27) / (9 x^2 + 27), for inputs already limited to -3..3. */
inline float saturate (float x) noexcept
{
    const float x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

/** One step of JUCE's 48-bit linear congruential generator; returns bits 16..47 of the new state. */
inline uint32_t nextRandomBits (uint64_t& state) noexcept
{
    state = (state * 25214903917ull + 11ull) & ((1ull << 48) - 1ull);
    return (uint32_t) (state >> 16);
}

/** A draw in [0, 0.9999999], as JUCE's nextFloat. */
inline float nextRandomFloat (uint64_t& state) noexcept
{
    return std::min ((float) nextRandomBits (state) / 4294967296.0f, 0.9999999f);
}

/** A draw in [0, limit), as JUCE's nextInt. */
inline int nextRandomInt (uint64_t& state, int limit) noexcept
{
    return (int) (((uint64_t) nextRandomBits (state) * (uint64_t) limit) >> 32);
}
} // namespace dsp
