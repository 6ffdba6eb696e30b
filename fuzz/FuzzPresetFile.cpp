#include "model/UserPresetFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// Any bytes, read as a user preset file would be: whatever is found in the Presets folder.
// The reader must neither crash nor hand the processor a value that no control can hold.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Larger files are refused before they are read.
    if (size > (size_t) maxUserPresetFileBytes)
        return 0;

    ParameterValues values {};
    auto pattern = makeDefaultPattern();

    if (! parseUserPresetData (data, size, values.data(), pattern))
        return 0;

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& spec = getParameterSpec (i);
        const auto v = values[(size_t) i];

        if (! std::isfinite (v) || v < spec.minValue || v > spec.maxValue)
            __builtin_trap();
    }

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
