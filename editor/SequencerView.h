#pragma once

#include "editor/Segmented.h"
#include "editor/Skins.h"
#include "editor/Stepper.h"
#include "editor/Switch.h"
#include "model/Pattern.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class PlinkwellProcessor;

/** The pattern editor: eight lanes of step cells with their lengths and dice, the sequencer's
    header controls and buttons, and the playheads of a running sequencer. */
class SequencerView : public juce::Component,
                      private juce::ChangeListener,
                      private theme::SkinListener
{
public:
    explicit SequencerView (PlinkwellProcessor& processor);
    ~SequencerView() override;

    /** The LENGTH lane's values under the wheel and vertical drags, in steps. */
    static constexpr std::array<float, 12> lengthValues { 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f,
                                                          3.0f, 4.0f, 6.0f, 8.0f, 12.0f, 16.0f };
    /** Index of the nearest entry of lengthValues; a tie gives the smaller, NaN gives 0. */
    static int nearestLengthIndex (float value) noexcept;

    // Geometry, in view coordinates.
    juce::Rectangle<float> laneBounds (int lane) const;
    juce::Rectangle<float> lengthBoxBounds (int lane) const;
    juce::Rectangle<float> diceButtonBounds (int lane) const;
    juce::Rectangle<float> stepsArea (int lane) const;
    juce::Rectangle<float> stepBounds (int lane, int step) const;
    /** 16, or 32 once any lane is longer than 16. */
    int visibleSteps() const noexcept;
    /** The lane row at y (with 1.5 pixels of slack each side), or -1. */
    int laneAt (float y) const noexcept;
    /** The visible column at x in a lane, or -1 outside its steps area. */
    int stepAt (int lane, float x) const noexcept;
    /** The lane value that a point at height y in the lane's cells stands for, snapped and rounded. */
    float valueAtY (int lane, float y) const noexcept;
    /** What a playhead at this step covers, glow and outline included: the area repainted when
        it arrives or leaves. */
    juce::Rectangle<int> playheadArea (int lane, int step) const;

    // Editing; each ends by handing the pattern to the processor.
    void commit();
    void setLaneLength (int lane, int length);
    /** False for the MAJOR and DOM chord families, true for the others. */
    bool isMinorFlavour() const noexcept;
    void generate();
    void diceAll();
    void polyLengths();
    void doublePattern();
    void clearPattern();

    /** The pattern as shown and edited. */
    const Pattern& getWorkingPattern() const noexcept { return workingPattern; }
    /** The source of GENERATE, DICE and POLY LENGTHS; seeded at random, or by a caller who
        wants repeatable results. */
    juce::Random& getRandom() noexcept { return patternRandom; }
    /** The generator style of the last GENERATE, -1 before the first. */
    int getLastStyle() const noexcept { return lastStyle; }
    /** Whether the static layer would be redrawn by the next paint at this pixel scale. */
    bool staticLayerIsStale (float pixelScale) const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** Reads the step counter and the running flag; when one of them moved, repaints the cells
        that a playhead left or entered. The panel's refresh tick calls it every 33 ms. */
    void refresh();
    /** A pattern set from anywhere (preset, state, an edit): show the processor's copy. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** The static layer was drawn in the old skin: drawn again at the next paint. */
    void skinChanged() override;

    /** Everything that changes only with the scale, the skin or the column count. */
    void drawStaticLayer (juce::Graphics& g) const;
    /** A bar of a value lane in the lane's colour, at an opacity of 0..1. */
    static void drawStepCell (juce::Graphics& g, juce::Colour laneColour, juce::Rectangle<float> rect, float alpha);
    /** A caption with its engraved shadow one pixel below. */
    static void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> rect,
                           juce::Colour colour, float size, juce::Justification justification);

private:
    bool inLengthBox (int lane, juce::Point<float> point) const noexcept;
    bool onDiceButton (int lane, juce::Point<float> point) const noexcept;
    void takeProcessorPattern();
    void updateDoubleButton();
    void drawLane (juce::Graphics& g, int lane, int visible, juce::Rectangle<float> clip) const;
    void drawGateLengths (juce::Graphics& g, int visible, juce::Rectangle<float> clip) const;

    PlinkwellProcessor& processor;
    Pattern workingPattern;
    juce::Random patternRandom;
    Switch seqOnSwitch;
    Stepper rateStepper;
    Stepper swingStepper;
    Stepper rootStepper;
    Segmented runSelector;
    juce::TextButton generateButton { "GENERATE" };
    juce::TextButton diceAllButton { "DICE ALL" };
    juce::TextButton polyLengthsButton { "POLY LENGTHS" };
    juce::TextButton doubleButton { "DOUBLE" };
    juce::TextButton clearButton { "CLEAR" };
    int lastStyle = -1;
    int dragLane = -1;
    int dragStep = -1;
    int dragStartY = 0;
    float dragStartValue = 0.0f;
    float paintValue = 0.0f;
    bool lengthDrag = false;
    bool verticalDrag = false;
    std::array<int, laneCount> playheadSteps {};
    int seenStepCount = -1;
    bool seenRunning = false;
    juce::Image staticLayer;
    float staticLayerScale = 0.0f;
    int staticLayerSteps = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerView)
};
