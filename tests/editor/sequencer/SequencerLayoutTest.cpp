#include "editor/sequencer/SequencerLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
bool hasNoNegativeSize (juce::Rectangle<float> r) { return r.getWidth() >= 0.0f && r.getHeight() >= 0.0f; }
} // namespace

// The panel's width, one too narrow for any steps, and none at all (a host's first layout pass).
TEST (SequencerLayout, AtAnyWidthNoAreaTurnsNegativeAndEveryStepFoundLiesInItsCell)
{
    for (const auto width : { 1372, 100, 0 })
    {
        for (const auto columns : { 16, 32 })
        {
            SCOPED_TRACE (juce::String (width) + " wide, " + juce::String (columns) + " columns");
            const SequencerLayout layout (width, columns);
            const auto stepsWidth = layout.stepsArea (0).getWidth();

            for (int lane = 0; lane < laneCount; ++lane)
            {
                SCOPED_TRACE (lane);
                const auto row = layout.laneBounds (lane);

                for (const auto r : { row, layout.labelBounds (lane), layout.stepsArea (lane),
                                      layout.stepBounds (lane, columns - 1) })
                {
                    EXPECT_TRUE (hasNoNegativeSize (r)) << r.toString();
                }

                EXPECT_EQ (SequencerLayout::laneAt (row.getCentreY()), lane);

                if (lane > 0)
                {
                    EXPECT_GE (row.getY(), layout.laneBounds (lane - 1).getBottom()) << "rows apart, in order";
                }

                for (auto x = -10.0f; x < (float) width + 10.0f; x += 0.25f)
                {
                    const auto step = layout.stepAt (lane, x);

                    if (step < 0)
                        continue;

                    ASSERT_GT (stepsWidth, 0.0f) << "a step found in no room at x " << x;
                    ASSERT_LT (step, columns);
                    const auto cell = layout.stepBounds (lane, step);
                    EXPECT_GE (x, cell.getX() - 1.0e-3f) << x;
                    EXPECT_LT (x, cell.getRight() + 1.0e-3f) << x;
                    EXPECT_LE (cell.getRight(), row.getRight() + 1.0e-3f) << x;
                }
            }

            if (stepsWidth > 0.0f)
            {
                EXPECT_GE (layout.laneBounds (0).getX(), 0.0f);
                EXPECT_LE (layout.laneBounds (0).getRight(), (float) width);
                EXPECT_FLOAT_EQ (layout.stepBounds (0, columns - 1).getRight(), layout.stepsArea (0).getRight());
            }
        }
    }
}
