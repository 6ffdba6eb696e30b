#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace dsp
{
/** Sleep on silence, shared by the effects: once a block of silent input has left an effect at
    rest (its state silent, its glides settled, as the effect judges), it is asleep with that
    block's settings, and a silent block with the same settings may then be skipped: the effect
    writes silence and resumes later from the state it left. An effect derives from the gate with
    the settings its process call takes. */
template <typename Settings>
class SleepGate
{
    // Compared byte for byte: a float setting must match to the bit (-0 is not +0) for a sleeping
    // effect to skip a block, and padding that differs only ever makes it run a block in full.
    static_assert (std::is_trivially_copyable_v<Settings>);

public:
    /** True when a block of silent input with these settings would be skipped. */
    bool sleepsThrough (const Settings& settings) const noexcept
    {
        return skipSilence && asleep && std::memcmp (&settings, &sleepSettings, sizeof (Settings)) == 0;
    }

    /** Sleeping is on from construction; off, every block runs in full. */
    void setSilenceSkipping (bool on) noexcept
    {
        skipSilence = on;
        asleep = asleep && on;
    }

    /** Samples run in full since construction (skipped blocks are not counted). */
    int64_t processedSamples() const noexcept { return processedSampleCount; }

protected:
    void wake() noexcept { asleep = false; }

    /** The settings of the last fall asleep. */
    const Settings& asleepWith() const noexcept { return sleepSettings; }

    void countProcessed (int n) noexcept { processedSampleCount += n; }

    /** At the end of a block: asleep with its settings when the block left the effect at rest. */
    void fallAsleepIf (bool atRest, const Settings& settings) noexcept
    {
        asleep = skipSilence && atRest;
        if (asleep)
            sleepSettings = settings;
    }

private:
    bool skipSilence = true;
    bool asleep = false;
    Settings sleepSettings {};
    int64_t processedSampleCount = 0;
};
} // namespace dsp
