#pragma once

#include "model/Pattern.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where the sequencer view's lanes, their length boxes, dice buttons and step cells lie for a
    view width and a column count, and which of them a point falls on; view coordinates. */
class SequencerLayout
{
public:
    SequencerLayout (int viewWidth, int visibleSteps) noexcept;

    /** The LENGTH lane's values under the wheel and vertical drags, in steps; a cell's bar rises
        by one twelfth per entry. */
    static constexpr std::array<float, 12> lengthValues { 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f,
                                                          3.0f, 4.0f, 6.0f, 8.0f, 12.0f, 16.0f };
    /** Index of the nearest entry of lengthValues; a tie gives the smaller, NaN gives 0. */
    static int nearestLengthIndex (float value) noexcept;

    /** 16, or 32 once any lane of the pattern is longer than 16. */
    static int visibleStepsFor (const Pattern& pattern) noexcept;

    int visibleSteps() const noexcept { return columns; }
    juce::Rectangle<float> laneBounds (int lane) const noexcept;
    /** Where the lane's name is written, left of its length box. */
    juce::Rectangle<float> labelBounds (int lane) const noexcept;
    juce::Rectangle<float> lengthBoxBounds (int lane) const noexcept;
    juce::Rectangle<float> diceButtonBounds (int lane) const noexcept;
    juce::Rectangle<float> stepsArea (int lane) const noexcept;
    /** The width of one visible column, the same in every lane. */
    float columnWidth() const noexcept;
    juce::Rectangle<float> stepBounds (int lane, int step) const noexcept;
    /** What a playhead at this step covers, glow and outline included: the area repainted when
        it arrives or leaves. */
    juce::Rectangle<int> playheadArea (int lane, int step) const noexcept;

    /** The lane row at y (with 1.5 pixels of slack each side), or -1. */
    static int laneAt (float y) noexcept;
    /** The visible column at x in a lane, or -1 outside its steps area. */
    int stepAt (int lane, float x) const noexcept;
    /** The lane value that a point at height y in the lane's cells stands for, snapped and rounded. */
    float valueAtY (int lane, float y) const noexcept;
    bool inLengthBox (int lane, juce::Point<float> point) const noexcept;
    bool onDiceButton (int lane, juce::Point<float> point) const noexcept;

private:
    float width;
    int columns;
};
