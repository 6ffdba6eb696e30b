#pragma once

#include "model/Pattern.h"

#include <gtest/gtest.h>

/** Whether a pattern is legal as this instrument's own code produces them: every lane 1..32
    steps long and every value already what quantising would make it. */
inline ::testing::AssertionResult isLegal (const Pattern& pattern)
{
    for (int lane = 0; lane < laneCount; ++lane)
    {
        const auto& l = pattern.lanes[(size_t) lane];

        if (l.len < 1 || l.len > maxLaneSteps)
            return ::testing::AssertionFailure() << "lane " << lane << " length " << l.len;

        for (int s = 0; s < maxLaneSteps; ++s)
            if (! (quantizeLaneValue (lane, l.v[(size_t) s]) == l.v[(size_t) s]))
                return ::testing::AssertionFailure() << "lane " << lane << " step " << s << " value " << l.v[(size_t) s];
    }

    return ::testing::AssertionSuccess();
}
