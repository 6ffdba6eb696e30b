#pragma once

#include "engine/dsp/RingBuffer.h"
#include "engine/dsp/SleepGate.h"

/** The dry bus stereo chorus: two triangle-modulated delay lines in opposite phase, modes OFF, I,
    II, I+II. It sleeps through silence in a mode (its sleep setting) once its lines hold only
    zeros, its filters have died away and its glides settled. */
class Chorus : public dsp::SleepGate<int>
{
public:
    void prepare (double newSampleRate);
    void reset() noexcept;

    /** Processes both channels in place; mode 1 "I", 2 "II", 3 "I+II", anything else "OFF". */
    void process (float* left, float* right, int n, int mode) noexcept;

    /** Lets n samples of silence pass while asleep (after sleepsThrough): the block stays silent
        and only the LFO moves on. */
    void sleep (int n) noexcept;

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

    int64_t zeroInputRun = 0; // samples since the lines were last fed anything but zeros
};
