#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <numbers>

/** Small arithmetic shared by the engine's DSP units: clamping, input sanitising, filter and smoothing
    coefficients, the cubic interpolation, the engine's saturation curve, JUCE's random-number
    algorithm on a caller-owned state and the silence tests. */
namespace dsp
{
/** x limited to lo..hi; a NaN becomes lo. Float in the effects, double where the tail estimate
    works their formulas out. */
template <std::floating_point T>
constexpr T clampToRange (T x, T lo, T hi) noexcept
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

/** The coefficient of a one-pole low-pass (state += (input - state) x coefficient) with its corner at
    cornerHz, held at 0.49 fs at most: a corner above Nyquist at a low sample rate means no frequency. */
template <std::floating_point T>
T onePoleCoefficient (T cornerHz, T fs) noexcept
{
    return T (1) - std::exp (T (-2) * std::numbers::pi_v<T> * std::min (T (0.49) * fs, cornerHz) / fs);
}

/** The coefficient of a one-pole smoother (value += (target - value) x coefficient) whose time
    constant is `samples` samples: it covers 63 % of a step in that time. */
inline float smoothingCoefficientOverSamples (float samples) noexcept
{
    return 1.0f - std::exp (-1.0f / samples);
}

/** The same with the time constant in seconds at the rate fs. */
inline float smoothingCoefficient (float seconds, float fs) noexcept
{
    return smoothingCoefficientOverSamples (seconds * fs);
}

/** The same worked out in double, for a rate given as a double. */
inline float smoothingCoefficient (double seconds, double fs) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (fs * seconds)));
}

/** The Catmull-Rom cubic through four neighbouring samples, at fraction f of the way from p1 to p2
    (p0 lies before p1, p3 after p2): it passes through every sample and keeps the slope continuous,
    so a modulated read does not buzz the way a linear one does. */
inline float catmullRom (float p0, float p1, float p2, float p3, float f) noexcept
{
    return p1 + f * (0.5f * (p2 - p0)
                     + f * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3)
                            + f * (1.5f * (p1 - p2) + 0.5f * (p3 - p0))));
}

/** The level under which an effect's state and output count as silence: -160 dBFS, low enough that
    what a sleeping effect leaves out stays below 1e-6 (-120 dBFS) at the output, even after the echo
    has passed it to the reverb and the volume has raised it by 12 dB. */
constexpr float silenceLevel = 1.0e-8f;

/** True when every sample is +0 or -0: NaN, infinities and denormals all count as sound. */
inline bool isSilent (const float* x, int n) noexcept
{
    uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
        bits |= std::bit_cast<uint32_t> (x[i]);
    return (bits & 0x7fffffffu) == 0;
}

/** True when a one-pole glide (value += (target - value) x coefficient) has reached the point where
    its next step changes nothing, so that it stays there for as long as the target does. */
inline bool glideSettled (float value, float target, float coefficient) noexcept
{
    return value + (target - value) * coefficient == value;
}

/** One step of a phase in cycles: phase += increment, minus 1 once it reaches 1. */
inline float stepPhase (float phase, float increment) noexcept
{
    phase += increment;
    return phase >= 1.0f ? phase - 1.0f : phase;
}

/** The phase after `steps` calls of stepPhase, bit for bit, in a few operations per power of two
    the phase passes through instead of one per step. Between two powers of two every float is a
    multiple of the same spacing, so each step that stays there adds the same rounded increment (a
    tie, rounded to even, settles into a constant step after one). */
inline float advancePhase (float phase, float increment, int64_t steps) noexcept
{
    while (steps > 0)
    {
        int exponent = 0;
        std::frexp (phase, &exponent); // phase in [2^(exponent - 1), 2^exponent)

        if (! (phase >= 1.0e-30f && phase < 1.0f && increment > 0.0f && increment < 0.25f))
        {
            phase = stepPhase (phase, increment);
            --steps;
            continue;
        }

        const double spacing = std::ldexp (1.0, exponent - 24);
        const double top = std::ldexp (1.0, exponent);
        const double gridSteps = (double) increment / spacing; // exact: a power-of-two scale
        double quantum = std::floor (gridSteps + 0.5);

        if (gridSteps - std::floor (gridSteps) == 0.5)
        {
            // A tie rounds to the even neighbour: once there, every step adds the even candidate.
            const double down = std::floor (gridSteps);
            const double index = (double) phase / spacing;
            if (std::fmod (index, 2.0) != 0.0)
            {
                phase = stepPhase (phase, increment);
                --steps;
                continue;
            }
            quantum = std::fmod (down, 2.0) == 0.0 ? down : down + 1.0;
        }

        if (quantum == 0.0)
            return phase; // too small to move it: it stays for good

        // Steps that land below the next power of two; the one that reaches it is taken in full.
        const double room = (top - (double) phase) / spacing;
        const double within = quantum < room ? std::floor ((room - 1.0) / quantum) : 0.0;
        const int64_t taken = std::min (steps, (int64_t) within);

        if (taken > 0)
        {
            phase = (float) ((double) phase + (double) taken * quantum * spacing);
            steps -= taken;
        }

        if (steps > 0)
        {
            phase = stepPhase (phase, increment);
            --steps;
        }
    }
    return phase;
}

/** How far the engine's saturation reaches: its curve rises to +-1 at +-3 with zero slope and would
    fold back beyond, so every input is limited to this first. */
constexpr float saturationLimit = 3.0f;

/** The engine's soft saturation x (x^2 + 27) / (9 x^2 + 27), for inputs already limited to
    +-saturationLimit. */
constexpr float saturate (float x) noexcept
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
