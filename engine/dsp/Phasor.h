#pragma once

#include <cmath>

namespace dsp
{
/** How many samples a phasor turns between renormalisations: turning by multiplication changes its
    length by about one rounding step a turn, so that after this many it is still within 1e-3 of 1. */
constexpr int phasorRenormaliseInterval = 4096;

/** One sample's turn of a (cos, sin) phasor by its (cos, sin) step: an oscillator for two
    multiplications a component instead of a sine call. */
inline void turnPhasor (float& cosine, float& sine, float stepCos, float stepSin) noexcept
{
    const float next = cosine * stepSin + stepCos * sine;
    cosine = stepCos * cosine - stepSin * sine;
    sine = next;
}

/** Divides a (cos, sin) phasor by its length; a pair of length 0 becomes (1, 0). */
inline void normalisePhasor (float& cosine, float& sine) noexcept
{
    const float length = std::sqrt (cosine * cosine + sine * sine);
    if (length > 0.0f)
    {
        cosine /= length;
        sine /= length;
    }
    else
    {
        cosine = 1.0f;
        sine = 0.0f;
    }
}

/** A phasor at startAngle that turns by stepAngle (radians) per sample. */
inline void startPhasor (float startAngle, float stepAngle, float& cosine, float& sine, float& stepCos,
                         float& stepSin) noexcept
{
    cosine = std::cos (startAngle);
    sine = std::sin (startAngle);
    stepCos = std::cos (stepAngle);
    stepSin = std::sin (stepAngle);
}

/** Counts the samples to the next renormalisation of an oscillator's phasors, so that it falls on the
    same sample of the signal whatever the lengths of the blocks it comes in. */
struct RenormaliseCountdown
{
    int remaining = phasorRenormaliseInterval;

    /** One sample turned: true on every phasorRenormaliseInterval-th. */
    bool due() noexcept
    {
        if (--remaining > 0)
            return false;
        remaining = phasorRenormaliseInterval;
        return true;
    }
};

/** A sine oscillator as a rotating (cos, sin) phasor with its per-sample step. */
struct RotatingPhasor
{
    float cosine = 1.0f, sine = 0.0f;
    float stepCos = 1.0f, stepSin = 0.0f;

    void start (float startAngle, float stepAngle) noexcept { startPhasor (startAngle, stepAngle, cosine, sine, stepCos, stepSin); }
    void turn() noexcept { turnPhasor (cosine, sine, stepCos, stepSin); }
    void normalise() noexcept { normalisePhasor (cosine, sine); }
};
} // namespace dsp
