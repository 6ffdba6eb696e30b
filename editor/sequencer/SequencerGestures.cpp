#include "editor/sequencer/SequencerGestures.h"

#include <algorithm>
#include <cmath>

namespace
{
// Vertical drags: pixels per lane length step, per LENGTH table entry and per semitone.
constexpr int pixelsPerLengthStep = 6;
constexpr int pixelsPerLengthEntry = 10;
constexpr int pixelsPerSemitone = 6;
// A release this close to the press (pixels) counts as a click on the length box.
constexpr int clickSlop = 3;
// Mouse positions beyond this are nonsense; clamping keeps pixel arithmetic in int range.
constexpr float maxPixel = 1.0e7f;

constexpr auto& lengthValues = SequencerLayout::lengthValues;

bool validLane (int lane) noexcept { return lane >= 0 && lane < laneCount; }

/** A pointer coordinate in whole pixels; NaN reads as 0 and far-off values are held in range. */
int wholePixels (float coordinate) noexcept
{
    if (! std::isfinite (coordinate))
        return 0;

    return juce::roundToInt (juce::jlimit (-maxPixel, maxPixel, coordinate));
}

/** How far one wheel notch moves a value lane. */
float wheelStep (int lane) noexcept
{
    switch (lane)
    {
        case LaneIndex::velocity: return 4.0f;
        case LaneIndex::delay:
        case LaneIndex::reverb:
        case LaneIndex::chance: return 5.0f;
        default: return 1.0f;
    }
}

int lengthEntry (int index) noexcept { return std::clamp (index, 0, (int) lengthValues.size() - 1); }
} // namespace

bool SequencerGestures::press (Pattern& pattern, const SequencerLayout& layout, juce::Point<float> point,
                               bool rightButton, const std::function<void (int lane)>& diceLane)
{
    dragLane = SequencerLayout::laneAt (point.y);
    dragStep = -1;
    lengthDrag = verticalDrag = false;

    if (dragLane < 0)
        return false;

    const auto lane = dragLane;
    auto& laneData = pattern.lanes[(size_t) lane];

    if (layout.inLengthBox (lane, point))
    {
        lengthDrag = true;
        dragStartY = wholePixels (point.y);
        dragStartValue = (float) laneData.len;
        return false;
    }

    if (layout.onDiceButton (lane, point))
    {
        diceLane (lane);
        dragLane = -1;
        return true;
    }

    const auto step = layout.stepAt (lane, point.x);

    if (step < 0)
    {
        dragLane = -1;
        return false;
    }

    auto& value = laneData.v[(size_t) step];

    if (rightButton)
    {
        value = laneInfo (lane).defaultValue;
        dragLane = -1;
        return true;
    }

    switch (lane)
    {
        case LaneIndex::steps:
            value = value > 0.5f ? 0.0f : 1.0f;
            paintValue = value;
            break;

        case LaneIndex::length:
        case LaneIndex::note:
            verticalDrag = true;
            dragStartY = wholePixels (point.y);
            dragStartValue = paintValue = value;
            break;

        default:
            value = paintValue = layout.valueAtY (lane, point.y);
            break;
    }

    dragStep = step;
    return true;
}

bool SequencerGestures::drag (Pattern& pattern, const SequencerLayout& layout, juce::Point<float> point)
{
    if (! validLane (dragLane))
        return false;

    const auto lane = dragLane;
    auto& laneData = pattern.lanes[(size_t) lane];
    const auto y = wholePixels (point.y);

    if (lengthDrag)
    {
        const auto length = std::clamp (juce::roundToInt (dragStartValue) + (dragStartY - y) / pixelsPerLengthStep,
                                        1, maxLaneSteps);

        if (length == laneData.len)
            return false;

        laneData.len = length;
        return true;
    }

    const auto area = layout.stepsArea (lane);
    const auto visible = layout.visibleSteps();

    if (area.getWidth() < 1.0f)
        return false;

    // Held inside the steps area, so a drag beyond either end keeps painting the end column.
    const auto x = std::isnan (point.x) ? area.getX() : juce::jlimit (area.getX(), area.getRight() - 1.0f, point.x);
    const auto step = juce::jlimit (0, visible - 1, layout.stepAt (lane, x));

    if (verticalDrag && step == dragStep)
    {
        const auto d = dragStartY - y; // upwards is positive

        if (lane == LaneIndex::length)
            paintValue = lengthValues[(size_t) lengthEntry (SequencerLayout::nearestLengthIndex (dragStartValue)
                                                            + d / pixelsPerLengthEntry)];
        else
            paintValue = juce::jlimit (-24.0f, 24.0f, dragStartValue + (float) (d / pixelsPerSemitone));

        laneData.v[(size_t) step] = paintValue;
        return true;
    }

    if (! verticalDrag && lane != LaneIndex::steps)
        paintValue = layout.valueAtY (lane, point.y);

    // Every column between the last one painted and this one, so a fast drag leaves no gaps.
    const auto from = dragStep < 0 ? step : dragStep;

    for (int s = juce::jmin (from, step); s <= juce::jmax (from, step); ++s)
        laneData.v[(size_t) s] = paintValue;

    dragStep = step;

    if (verticalDrag)
    {
        dragStartY = y;
        dragStartValue = paintValue;
    }

    return true;
}

bool SequencerGestures::release (Pattern& pattern, const SequencerLayout& layout, juce::Point<float> point)
{
    const auto lane = dragLane;
    const auto click = lengthDrag && validLane (lane) && std::abs (wholePixels (point.y) - dragStartY) < clickSlop;
    dragLane = -1;
    lengthDrag = verticalDrag = false;

    if (! click)
        return false;

    auto& length = pattern.lanes[(size_t) lane].len;
    length = std::clamp (length + (point.x < layout.lengthBoxBounds (lane).getCentreX() ? -1 : 1), 1, maxLaneSteps);
    return true;
}

bool SequencerGestures::doubleClick (Pattern& pattern, const SequencerLayout& layout, juce::Point<float> point)
{
    const auto lane = SequencerLayout::laneAt (point.y);

    if (lane < 0)
        return false;

    if (layout.inLengthBox (lane, point))
    {
        pattern.lanes[(size_t) lane].len = maxLaneSteps / 2;
        return true;
    }

    // A gate step's double click is two toggles already, which leave it as it was.
    if (lane == LaneIndex::steps)
        return false;

    const auto step = layout.stepAt (lane, point.x);

    if (step < 0)
        return false;

    pattern.lanes[(size_t) lane].v[(size_t) step] = laneInfo (lane).defaultValue;
    return true;
}

bool SequencerGestures::wheel (Pattern& pattern, const SequencerLayout& layout, juce::Point<float> point, float deltaY)
{
    // Zero and NaN are neither up nor down.
    if (! (deltaY > 0.0f || deltaY < 0.0f))
        return false;

    const auto dir = deltaY > 0.0f ? 1 : -1;
    const auto lane = SequencerLayout::laneAt (point.y);

    if (lane < 0)
        return false;

    auto& laneData = pattern.lanes[(size_t) lane];

    if (layout.inLengthBox (lane, point))
    {
        laneData.len = std::clamp (laneData.len + dir, 1, maxLaneSteps);
        return true;
    }

    const auto step = layout.stepAt (lane, point.x);

    if (step < 0 || lane == LaneIndex::steps)
        return false;

    auto& value = laneData.v[(size_t) step];
    const auto& info = laneInfo (lane);

    if (lane == LaneIndex::length)
        value = lengthValues[(size_t) lengthEntry (SequencerLayout::nearestLengthIndex (value) + dir)];
    else
        value = juce::jlimit (info.minValue, info.maxValue, value + (float) dir * wheelStep (lane));

    return true;
}
