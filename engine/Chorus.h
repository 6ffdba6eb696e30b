#pragma once

#include "engine/RingBuffer.h"

/** The dry bus stereo chorus: two triangle-modulated delay lines in opposite phase, modes OFF, I, II, I+II. */
class Chorus
{
public:
    void prepare (double newSampleRate);
    void reset() noexcept;

    /** Processes both channels in place; mode 1 "I", 2 "II", 3 "I+II", anything else "OFF". */
    void process (float* left, float* right, int n, int mode) noexcept;

private:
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
};
