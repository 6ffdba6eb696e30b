#include "engine/PlinkwellProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// Any bytes, handed to the state loader as a host hands it a project's stored state. It must
// neither crash nor leave a parameter or the pattern at a value no control can hold.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Made once and never destroyed: JUCE's shutdown must not run after the statics it uses
    // have already gone at process exit.
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new PlinkwellProcessor();
    juce::ignoreUnused (juceRuntime);
    auto& processor = *instance;

    processor.setStateInformation (data, (int) size);

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& spec = getParameterSpec (i);
        const auto v = processor.getParameterValue (i);

        if (! std::isfinite (v) || v < spec.minValue || v > spec.maxValue)
            __builtin_trap();
    }

    const auto pattern = processor.getPattern();

    for (int lane = 0; lane < laneCount; ++lane)
    {
        const auto& l = pattern.lanes[(size_t) lane];
        const auto& info = laneInfo (lane);

        if (l.len < 1 || l.len > maxLaneSteps)
            __builtin_trap();

        for (auto v : l.v)
            if (! std::isfinite (v) || v < info.minValue || v > info.maxValue)
                __builtin_trap();
    }

    return 0;
}
