#include "editor/sequencer/SequencerLayout.h"

#include "editor/look/DrawingKit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Lane rows: the STEPS row is taller, the others share one height, with a 3-pixel gap.
constexpr float firstLaneTop = 42.0f;
constexpr float stepsLaneHeight = 32.0f;
constexpr float valueLaneHeight = 22.0f;
constexpr float laneGap = 3.0f;
constexpr float laneInsetX = 12.0f;
// Inside a row: label, length box, dice button, then the steps.
constexpr float labelWidth = 64.0f;
constexpr float lengthBoxX = 66.0f;
constexpr float lengthBoxWidth = 40.0f;
constexpr float diceX = 110.0f;
constexpr float stepsX = 132.0f;

// Snapping of the send lanes to unity and of the cutoff lane to no offset.
constexpr float sendUnity = 100.0f;
constexpr float sendSnap = 6.0f;
constexpr float cutoffSnap = 2.5f;

float laneTop (int lane) noexcept
{
    return lane <= 0 ? firstLaneTop
                     : firstLaneTop + stepsLaneHeight + laneGap + (float) (lane - 1) * (valueLaneHeight + laneGap);
}

float laneHeight (int lane) noexcept { return lane == 0 ? stepsLaneHeight : valueLaneHeight; }
} // namespace

SequencerLayout::SequencerLayout (int viewWidth, int visibleSteps) noexcept
    : width ((float) viewWidth), columns (visibleSteps)
{
}

int SequencerLayout::nearestLengthIndex (float value) noexcept
{
    int best = 0;
    auto bestDistance = std::numeric_limits<float>::infinity();

    for (int i = 0; i < (int) lengthValues.size(); ++i)
    {
        const auto distance = std::abs (value - lengthValues[(size_t) i]);

        // Strictly nearer only: a tie keeps the smaller entry, NaN never wins.
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }

    return best;
}

int SequencerLayout::visibleStepsFor (const Pattern& pattern) noexcept
{
    const auto longer = std::any_of (pattern.lanes.begin(), pattern.lanes.end(),
                                     [] (const Lane& lane) { return lane.len > maxLaneSteps / 2; });
    return longer ? maxLaneSteps : maxLaneSteps / 2;
}

juce::Rectangle<float> SequencerLayout::laneBounds (int lane) const noexcept
{
    lane = std::clamp (lane, 0, laneCount - 1);
    return theme::box (laneInsetX, laneTop (lane), width - 2.0f * laneInsetX, laneHeight (lane));
}

juce::Rectangle<float> SequencerLayout::labelBounds (int lane) const noexcept
{
    return laneBounds (lane).withWidth (labelWidth);
}

juce::Rectangle<float> SequencerLayout::lengthBoxBounds (int lane) const noexcept
{
    const auto r = laneBounds (lane);
    return { r.getX() + lengthBoxX, r.getY() + 2.0f, lengthBoxWidth, r.getHeight() - 4.0f };
}

juce::Rectangle<float> SequencerLayout::diceButtonBounds (int lane) const noexcept
{
    const auto r = laneBounds (lane);
    const auto s = juce::jmin (r.getHeight() - 4.0f, 20.0f);
    return { r.getX() + diceX, r.getY() + r.getHeight() / 2.0f - s / 2.0f, s, s };
}

juce::Rectangle<float> SequencerLayout::stepsArea (int lane) const noexcept
{
    const auto r = laneBounds (lane);
    return theme::box (r.getX() + stepsX, r.getY(), r.getWidth() - stepsX, r.getHeight());
}

float SequencerLayout::columnWidth() const noexcept
{
    return stepsArea (0).getWidth() / (float) columns;
}

juce::Rectangle<float> SequencerLayout::stepBounds (int lane, int step) const noexcept
{
    const auto area = stepsArea (lane);
    const auto cw = area.getWidth() / (float) columns;
    return { area.getX() + (float) step * cw, area.getY(), cw, area.getHeight() };
}

juce::Rectangle<int> SequencerLayout::playheadArea (int lane, int step) const noexcept
{
    // The glow reaches a pixel beyond the column, the outline a little further.
    return stepBounds (lane, step).expanded (2.0f).getSmallestIntegerContainer();
}

int SequencerLayout::laneAt (float y) noexcept
{
    for (int i = 0; i < laneCount; ++i)
        if (laneTop (i) - 1.5f <= y && y < laneTop (i) + laneHeight (i) + 1.5f)
            return i;

    return -1;
}

int SequencerLayout::stepAt (int lane, float x) const noexcept
{
    if (lane < 0 || lane >= laneCount)
        return -1;

    const auto area = stepsArea (lane);

    // Written so that NaN, and an area of no width, find no step.
    if (! (x >= area.getX() && x < area.getRight()))
        return -1;

    const auto column = std::trunc ((x - area.getX()) / area.getWidth() * (float) columns);
    return (int) juce::jlimit (0.0f, (float) (columns - 1), column);
}

float SequencerLayout::valueAtY (int lane, float y) const noexcept
{
    const auto r = laneBounds (lane);
    const auto& info = laneInfo (lane);
    const auto inner = juce::jmax (r.getHeight() - 4.0f, 0.0f);
    auto n = inner > 0.0f ? (r.getY() + 2.0f + inner - y) / inner : 0.0f;
    n = std::isnan (n) ? 0.0f : juce::jlimit (0.0f, 1.0f, n);

    auto v = info.minValue + (info.maxValue - info.minValue) * n;

    if ((lane == LaneIndex::delay || lane == LaneIndex::reverb) && std::abs (v - sendUnity) <= sendSnap)
        v = sendUnity;

    if (lane == LaneIndex::cutoff && std::abs (v) <= cutoffSnap)
        v = 0.0f;

    // Adding 0 keeps a rounded -0 from reaching the pattern.
    return info.isInteger ? std::round (v) + 0.0f : v;
}

bool SequencerLayout::inLengthBox (int lane, juce::Point<float> point) const noexcept
{
    const auto r = laneBounds (lane);
    return r.getX() + lengthBoxX <= point.x && point.x < r.getX() + lengthBoxX + lengthBoxWidth
           && r.getY() + 2.0f <= point.y && point.y < r.getBottom() - 2.0f;
}

bool SequencerLayout::onDiceButton (int lane, juce::Point<float> point) const noexcept
{
    const auto d = diceButtonBounds (lane);
    return d.getX() <= point.x && point.x < d.getRight() && d.getY() <= point.y && point.y < d.getBottom();
}
