#pragma once

#include "editor/sequencer/SequencerLayout.h"
#include "model/Pattern.h"

#include <functional>

/** The sequencer view's mouse editing, apart from the component: what a press takes hold of,
    and what its drags and release, a double click or a wheel notch do to the pattern. Each call
    returns true when it changed the pattern and the change is to be committed. */
class SequencerGestures
{
public:
    /** A press at point; on a dice button, diceLane is called with the lane to dice. */
    bool press (Pattern& pattern, const SequencerLayout& layout, juce::Point<float> point, bool rightButton,
                const std::function<void (int lane)>& diceLane);
    bool drag (Pattern& pattern, const SequencerLayout& layout, juce::Point<float> point);
    bool release (Pattern& pattern, const SequencerLayout& layout, juce::Point<float> point);
    static bool doubleClick (Pattern& pattern, const SequencerLayout& layout, juce::Point<float> point);
    /** One notch up (deltaY above 0) or down, whatever the size of the movement. */
    static bool wheel (Pattern& pattern, const SequencerLayout& layout, juce::Point<float> point, float deltaY);

private:
    int dragLane = -1;
    int dragStep = -1;
    int dragStartY = 0;
    float dragStartValue = 0.0f;
    float paintValue = 0.0f;
    bool lengthDrag = false;
    bool verticalDrag = false;
};
