#pragma once

#include "model/ParameterTable.h"
#include "model/Pattern.h"

#include <cmath>

/** Traps (a crash the fuzzer reports) when a value or a lane could not be held by any control:
    a non-finite value, one outside its parameter's or lane's range, or a lane length outside 1..32. */
template <typename ValueAt>
void trapUnlessLegal (ValueAt&& valueAt, const Pattern& pattern)
{
    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& spec = getParameterSpec (i);
        const float v = valueAt (i);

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
}
