#pragma once

#include "engine/dsp/DspMath.h"
#include "engine/dsp/Phasor.h"
#include "engine/dsp/RingBuffer.h"
#include "engine/dsp/SleepGate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <numbers>

/** One slice's echo settings, built by the processor from the parameter snapshot. */
struct EchoParams
{
    float timeSeconds = 0.5f;  // head 1 delay; heads 2 and 3 play at twice and three times it
    int32_t headMask = 1;      // bit 0 head 1, bit 1 head 2, bit 2 head 3
    float feedback = 0.0f;     // 0..1.1; above 1 the record saturation holds the repeats
    float tone = 0.5f;         // 0..1
    float wow = 0.0f;          // 0..1
    float width = 0.0f;        // 0..1

    bool operator== (const EchoParams&) const = default;
};

/** The dub tape echo: one saturating tape line read by up to three heads, with wow, flutter and
    drift. It sleeps through silence with its settings once its whole tape and every filter are
    silent and its glides settled. */
class TapeEcho : public dsp::SleepGate<EchoParams>
{
public:
    /* The echo's design, which the tail estimate models too. */

    /** The longest head-1 time the instrument sizes its tape line for, and the shortest the echo takes. */
    static constexpr float longestTimeSeconds = 2.5f;
    static constexpr float shortestTimeSeconds = 0.01f;

    /** Feedback above 1 is held at a bounded level by the record saturation. */
    static constexpr float maxFeedback = 1.1f;

    /** The record stage drives the tape by recordGain and biases it off centre by recordBias before it
        saturates, so that the curve bends the two halves of a wave differently, as a biased tape head
        does; the level is divided back by the gain afterwards. Its DC blocker sits at recordDcHz. */
    static constexpr float recordGain = 1.25f;
    static constexpr float recordBias = 0.04f;
    static constexpr float recordDcHz = 8.0f;

    /** The colour of the repeats, fed back and at each output: two tone low-passes, then the head
        bump, headBump of the band between a bumpLowHz and a bumpHighHz low-pass added back. The
        outputs are raised by repeatLevel against the tone low-passes' loss; the repeats fed back are
        high-passed at feedbackHighpassHz. */
    static constexpr float headBump = 0.45f;
    static constexpr float bumpLowHz = 70.0f;
    static constexpr float bumpHighHz = 180.0f;
    static constexpr float repeatLevel = 1.2f;
    static constexpr float feedbackHighpassHz = 110.0f;

    /** The tape speed's modulation at full wow (scaled by wow^1.5): a slow and a medium wow, the
        random drift and the flutter, each a fraction of the speed, and the oscillators' rates in Hz. */
    static constexpr float slowWowDepth = 0.004f;
    static constexpr float mediumWowDepth = 0.0018f;
    static constexpr float driftDepth = 0.0028f;
    static constexpr float flutterDepth = 0.0006f;
    static constexpr float slowWowHz = 0.55f;
    static constexpr float mediumWowHz = 1.13f;
    static constexpr float flutterHz = 6.3f;

    /** The tone low-passes' corner in Hz at a tone setting (0..1, clamped): 2.2 to 9 kHz. */
    template <std::floating_point T>
    static T toneHz (T tone) noexcept
    {
        const T t = dsp::clampToRange (tone, T (0), T (1));
        return T (2200) + T (6800) * t * t;
    }

    /** A head mask limited to 1..7, so that at least one head plays. */
    static int clampHeadMask (int32_t mask) noexcept { return std::clamp (mask, 1, 7); }

    /** The gain of each sounding head of a clamped mask: 1 / sqrt (heads), so that heads out of
        phase keep the level of one. */
    template <std::floating_point T>
    static T headGainOf (int mask) noexcept
    {
        return T (1) / std::sqrt ((T) std::popcount ((unsigned) mask));
    }

    /** The equal-power pans of heads 1, 2 and 3 at a width (0..1, clamped): width spreads heads 1 and
        2 apart, head 3 stays centred; the gains are 1 at the centre. */
    template <std::floating_point T>
    static void headPans (T width, T (&left)[3], T (&right)[3]) noexcept
    {
        const T w = dsp::clampToRange (width, T (0), T (1));
        const T quarterPi = std::numbers::pi_v<T> / T (4);
        const T angles[3] = { (T (1) - T (0.6) * w) * quarterPi, (T (1) + T (0.6) * w) * quarterPi, quarterPi };
        for (int k = 0; k < 3; ++k)
        {
            left[k] = std::cos (angles[k]) * std::numbers::sqrt2_v<T>;
            right[k] = std::sin (angles[k]) * std::numbers::sqrt2_v<T>;
        }
    }

    /** Allocates the line for three heads at the longest time, restarts the wow and drift, then resets. */
    void prepare (double newSampleRate, float maxTime);

    /** Clears the line and the filters; the next call takes its settings without gliding. */
    void reset() noexcept;

    /** Echo of the input; the processor passes the echo-send bus as both input and output. */
    void process (const float* inL, const float* inR, float* outL, float* outR, int n,
                  const EchoParams& params) noexcept;

    /** Lets n samples of silence pass while asleep (after sleepsThrough): the output stays silent
        and only the wow and drift oscillators move on. */
    void sleep (int n) noexcept;

private:
    bool filtersSilent (float level) const noexcept;
    double sampleRate = 44100.0;
    float maxTimeSeconds = 2.5f;
    RingBuffer line;

    /** What moves the tape speed: the slow and medium wow and the flutter, rotating phasors
        renormalised every so many samples (turning by multiplication slowly changes their length),
        and the random drift, gliding to targets drawn at random intervals. The loops work on a local
        copy and store it back. */
    struct SpeedModulators
    {
        dsp::RotatingPhasor slow, medium, flutter;
        dsp::RenormaliseCountdown renormalise;
        float drift = 0.0f, driftTarget = 0.0f, driftCoefficient = 0.0f;
        int driftCountdown = 0, driftInterval = 1;
        uint64_t driftRandomState = 7;

        void turnPhasors() noexcept
        {
            flutter.turn();
            slow.turn();
            medium.turn();
            if (renormalise.due())
            {
                slow.normalise();
                medium.normalise();
                flutter.normalise();
            }
        }

        void glideDrift() noexcept { drift += (driftTarget - drift) * driftCoefficient; }

        /** One sample of the drift: a new random target when the countdown runs out, then the glide. */
        void stepDrift() noexcept
        {
            if (--driftCountdown < 1)
            {
                driftCountdown = dsp::nextRandomInt (driftRandomState, driftInterval) + driftInterval / 2;
                driftTarget = 2.0f * dsp::nextRandomFloat (driftRandomState) - 1.0f;
            }
            glideDrift();
        }
    };

    SpeedModulators speedModulators;

    // Smoothed settings; a negative time means "not yet set": the next call jumps to the targets.
    float smoothedTime = -1.0f;
    float smoothedFeedback = 0.0f;
    float smoothedWow = 0.0f;
    float smoothedWidth = 0.0f;
    float headGain[3] {};

    float inputLowpass = 0.0f;   // 45 Hz, subtracted: the record high-pass
    float recordLowpass = 0.0f;  // 8 Hz, subtracted: the record DC blocker
    float feedbackLowpass = 0.0f; // 110 Hz, subtracted: the feedback high-pass

    /** The colour of what the heads read: two tone low-passes, then the head bump (the band between a
        70 Hz and a 180 Hz low-pass) added back. The repeats fed back and each output have one. */
    struct RepeatTone
    {
        float tone1 = 0.0f, tone2 = 0.0f, bump180 = 0.0f, bump70 = 0.0f;

        float process (float x, float toneCoefficient, float bump180Coefficient, float bump70Coefficient,
                       float bumpLevel) noexcept
        {
            tone1 += (x - tone1) * toneCoefficient;
            tone2 += (tone1 - tone2) * toneCoefficient;
            bump180 += (tone2 - bump180) * bump180Coefficient;
            bump70 += (tone2 - bump70) * bump70Coefficient;
            return tone2 + bumpLevel * (bump180 - bump70);
        }

        bool silent (float level) const noexcept
        {
            return std::abs (tone1) <= level && std::abs (tone2) <= level && std::abs (bump180) <= level
                   && std::abs (bump70) <= level;
        }
    };

    RepeatTone feedbackTone, outputToneL, outputToneR;

    // Silence: how many samples ago the tape last recorded, or the output last played, anything
    // above silenceLevel (quietRun) or above the record stage's dead zone (deadRun).
    int64_t quietRun = 0;
    int64_t deadRun = 0;
};
