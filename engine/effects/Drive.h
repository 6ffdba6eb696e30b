#pragma once

#include <cstdint>

/** The dry bus saturator: a biased soft clipper blended in by a smoothed amount, DC-blocked. */
class Drive
{
public:
    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    /** Processes both channels in place; amount 0..1. Fully off, it leaves the buffers untouched. */
    void process (float* left, float* right, int n, float amountTarget) noexcept;

    /** True when a block of silent input at this amount would be skipped: the drive has gone to
        sleep (its DC blocker died away, its amount settled) at this amount. The block then stays
        silent and the drive resumes from the state it left. */
    bool sleepsThrough (float amountTarget) const noexcept;

    /** Sleeping is on from construction; off, every block runs in full. */
    void setSilenceSkipping (bool on) noexcept;

    /** Samples run in full since construction (skipped blocks and blocks passed untouched are not counted). */
    int64_t processedSamples() const noexcept { return processedSampleCount; }

private:
    double sampleRate = 44100.0;
    float amount = 0.0f;
    float dcLeft = 0.0f;
    float dcRight = 0.0f;

    bool skipSilence = true;
    bool asleep = false;
    float sleepTarget = 0.0f;
    int64_t processedSampleCount = 0;
};
