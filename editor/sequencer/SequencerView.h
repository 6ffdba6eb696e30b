#pragma once

#include "editor/widgets/Segmented.h"
#include "editor/sequencer/SequencerGestures.h"
#include "editor/sequencer/SequencerLayout.h"
#include "editor/sequencer/SequencerPainter.h"
#include "editor/look/Skins.h"
#include "editor/widgets/Stepper.h"
#include "editor/widgets/Switch.h"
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

    /** The geometry at the view's width and the pattern's column count. */
    SequencerLayout layout() const noexcept;

    // Geometry, in view coordinates, as layout() gives it.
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

private:
    void takeProcessorPattern();
    void updateDoubleButton();
    SequencerPainter::Captions headerCaptions() const;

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
    SequencerGestures gestures;
    std::array<int, laneCount> playheadSteps {};
    int seenStepCount = -1;
    bool seenRunning = false;
    SequencerPainter painter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerView)
};
