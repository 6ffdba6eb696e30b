#pragma once

#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

/** The voice engine's small numeric functions: sine table, PolyBLEP shapes, noise, pitch. */
namespace voicedsp
{
constexpr int sineTableSize = 4096; // the table holds one more entry, so i + 1 never wraps

/** 4097 entries, entry i = sin(2 pi i / 4096); built once, thread-safely, on first use. */
const float* sineTable() noexcept;

/** The same table as 4096 pairs (entry i, entry i + 1 - entry i), so that one load fetches what an
    interpolation needs; the differences are the very subtractions sineLookup makes. */
const float* sineSlopeTable() noexcept;

// The saturating stages clamp their input to +-this first: saturate reaches +-1 there and would
// turn back beyond it.
constexpr float saturatorLimit = 3.0f;

// 2^-31: maps a 32-bit noise state onto [0, 2).
constexpr float noiseScale = 4.656612873077392578125e-10f;

/** floor for |x| < 2^31, exact, without a library call on baseline x86-64. */
inline float floorFast (float x) noexcept
{
    const auto truncated = (float) (int32_t) x;
    return truncated > x ? truncated - 1.0f : truncated;
}

/** sin(2 pi x) by linear interpolation in the table; x in cycles, any sign. */
inline float sineLookup (const float* table, float x) noexcept
{
    const float f = x - floorFast (x);
    const float b = f * (float) sineTableSize;
    // b lies in [0, 4096], so this is clamp (int (b), 0, 4095); written so that a NaN gives 4095.
    const int i = (int) std::min ((float) (sineTableSize - 1), b);
    const float a = table[i];
    return a + (table[i + 1] - a) * (b - (float) i);
}

inline float sineLookup (float x) noexcept { return sineLookup (sineTable(), x); }

inline float polyBlep (float t, float dt) noexcept
{
    if (t < dt)
    {
        const float u = t / dt;
        return 2.0f * u - u * u - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const float u = (t - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }

    return 0.0f;
}

inline float polyBlepSaw (float t, float dt) noexcept
{
    return 2.0f * t - 1.0f - polyBlep (t, dt);
}

inline float polyBlepPulse (float t, float width, float dt) noexcept
{
    float t2 = t + 1.0f - width;

    if (t2 >= 1.0f)
        t2 -= 1.0f;

    return polyBlepSaw (t, dt) - polyBlepSaw (t2, dt) - (2.0f * width - 1.0f);
}

/** 32-bit xorshift; returns a value in [-1, 1). */
inline float nextNoise (uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (float) state * noiseScale - 1.0f;
}

inline float noteToHz (float note) noexcept
{
    return 440.0f * std::exp2 ((note - 69.0f) / 12.0f);
}

/** Subtracts the integer part of a phase of 1 or more (phases are never negative). */
inline void wrapPhase (float& phase) noexcept
{
    if (phase >= 1.0f)
        phase -= (float) (int32_t) phase;
}

using dsp::saturate;
} // namespace voicedsp
