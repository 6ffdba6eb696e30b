#pragma once

#include "engine/dsp/Phasor.h"
#include "engine/dsp/RingBuffer.h"
#include "engine/dsp/SleepGate.h"

#include <cmath>
#include <cstdint>

/** One slice's echo settings, built by the processor from the parameter snapshot. */
struct EchoParams
{
    float timeSeconds = 0.5f;  // head 1 delay; heads 2 and 3 play at twice and three times it
    int32_t headMask = 1;      // bit 0 head 1, bit 1 head 2, bit 2 head 3
    float feedback = 0.0f;     // 0..1.1; above 1 the record saturation holds the repeats
    float tone = 0.5f;         // 0..1
    float wow = 0.0f;          // 0..1
    float width = 0.0f;        // 0..1
};

/** The dub tape echo: one saturating tape line read by up to three heads, with wow, flutter and
    drift. It sleeps through silence with its settings once its whole tape and every filter are
    silent and its glides settled. */
class TapeEcho : public dsp::SleepGate<EchoParams>
{
public:
    /** The longest head-1 time the instrument sizes its tape line for (the tail estimate reads it too). */
    static constexpr float longestTimeSeconds = 2.5f;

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

    // Tape-speed oscillators: slow and medium wow, flutter.
    dsp::RotatingPhasor slowPhasor, mediumPhasor, flutterPhasor;
    dsp::RenormaliseCountdown renormalise;

    float driftValue = 0.0f;
    float driftTarget = 0.0f;
    float driftCoefficient = 0.0f;
    int driftCountdown = 0;
    int driftInterval = 1;
    uint64_t driftRandomState = 7;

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
