#pragma once

#include "engine/dsp/SleepGate.h"

/** The dry bus saturator: a biased soft clipper blended in by a smoothed amount, DC-blocked. It
    sleeps through silence at an amount (its sleep setting) once its DC blocker has died away and
    its amount settled. */
class Drive : public dsp::SleepGate<float>
{
public:
    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    /** Processes both channels in place; amount 0..1. Fully off, it leaves the buffers untouched. */
    void process (float* left, float* right, int n, float amountTarget) noexcept;

private:
    double sampleRate = 44100.0;
    float amount = 0.0f;
    float dcLeft = 0.0f;
    float dcRight = 0.0f;
};
