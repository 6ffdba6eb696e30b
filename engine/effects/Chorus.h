#pragma once

#include "engine/dsp/RingBuffer.h"

#include <cstdint>

/** The dry bus stereo chorus: two triangle-modulated delay lines in opposite phase, modes OFF, I, II, I+II. */
class Chorus
{
public:
    void prepare (double newSampleRate);
    void reset() noexcept;

    /** Processes both channels in place; mode 1 "I", 2 "II", 3 "I+II", anything else "OFF". */
    void process (float* left, float* right, int n, int mode) noexcept;

    /** True when a block of silent input in this mode would be skipped: the chorus has gone to sleep
        (its lines hold only zeros, its filters have died away, its glides settled) in this mode. The
        block then stays silent and the chorus resumes from the state it left. */
    bool sleepsThrough (int mode) const noexcept;

    /** Lets n samples of silence pass while asleep (after sleepsThrough): the block stays silent
        and only the LFO moves on. */
    void sleep (int n) noexcept;

    /** Sleeping is on from construction; off, every block runs in full. */
    void setSilenceSkipping (bool on) noexcept;

    /** Samples run in full since construction (skipped blocks are not counted). */
    int64_t processedSamples() const noexcept { return processedSampleCount; }

private:
    void noteBlock (int n, bool silentInput, int mode, bool restsInSilence) noexcept;
    void processSettled (float* left, float* right, int n, float damping) noexcept;

    double sampleRate = 44100.0;
    RingBuffer lineLeft, lineRight;
    float lfoPhase = 0.0f;

    // Smoothed settings; a negative baseMs means "not yet set": the next call jumps to the targets.
    float baseMs = -1.0f;
    float depthMs = 0.0f;
    float rateHz = 0.5f;
    float mix = 0.0f;

    float dampLeft1 = 0.0f, dampLeft2 = 0.0f;
    float dampRight1 = 0.0f, dampRight2 = 0.0f;

    // Silence: samples since the lines were last fed anything but zeros.
    bool skipSilence = true;
    bool asleep = false;
    int sleepMode = 0;
    int64_t zeroInputRun = 0;
    int64_t processedSampleCount = 0;
};
