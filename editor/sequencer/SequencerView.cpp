#include "editor/sequencer/SequencerView.h"

#include "editor/look/Palette.h"
#include "engine/PlinkwellProcessor.h"
#include "model/ChordTypes.h"
#include "model/PatternGenerator.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace palette = theme::palette;

/** Lengths 1..32 and every value legal: what the processor may be handed, whatever came in. */
Pattern legalPattern (Pattern pattern) noexcept
{
    for (int i = 0; i < laneCount; ++i)
    {
        auto& lane = pattern.lanes[(size_t) i];
        lane.len = std::clamp (lane.len, 1, maxLaneSteps);

        for (auto& value : lane.v)
            value = quantizeLaneValue (i, value);
    }

    return pattern;
}
} // namespace

//==============================================================================
SequencerView::SequencerView (PlinkwellProcessor& p)
    : processor (p),
      workingPattern (legalPattern (p.getPattern())),
      seqOnSwitch (findParameter (p.valueTreeState, ParameterIndex::seqOn), "SEQ ON", palette::gold),
      rateStepper (findParameter (p.valueTreeState, ParameterIndex::seqRate), palette::gold, {}, false),
      swingStepper (findParameter (p.valueTreeState, ParameterIndex::swing), palette::gold, {}, false),
      rootStepper (findParameter (p.valueTreeState, ParameterIndex::rootNote), palette::blue, {}, false),
      runSelector (findParameter (p.valueTreeState, ParameterIndex::seqTrigger), palette::gold, false)
{
    updateDoubleButton();

    for (auto* child : std::initializer_list<juce::Component*> { &seqOnSwitch, &rateStepper, &swingStepper,
                                                                &rootStepper, &runSelector, &generateButton,
                                                                &diceAllButton, &polyLengthsButton, &doubleButton,
                                                                &clearButton })
        addAndMakeVisible (child);

    // A stray Return or Space must never run a pattern action again: no button keeps the focus.
    for (auto* button : { &generateButton, &diceAllButton, &polyLengthsButton, &doubleButton, &clearButton })
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
    }

    generateButton.onClick = [this] { generate(); };
    diceAllButton.onClick = [this] { diceAll(); };
    polyLengthsButton.onClick = [this] { polyLengths(); };
    doubleButton.onClick = [this] { doublePattern(); };
    clearButton.onClick = [this] { clearPattern(); };
    doubleButton.setTooltip ("Double the loop: every lane twice as long, its steps repeated");

    processor.patternBroadcaster.addChangeListener (this);
    theme::addSkinListener (this);
}

SequencerView::~SequencerView()
{
    theme::removeSkinListener (this);
    processor.patternBroadcaster.removeChangeListener (this);
}

//==============================================================================
SequencerLayout SequencerView::layout() const noexcept
{
    return { getWidth(), SequencerLayout::visibleStepsFor (workingPattern) };
}

juce::Rectangle<float> SequencerView::laneBounds (int lane) const { return layout().laneBounds (lane); }
juce::Rectangle<float> SequencerView::lengthBoxBounds (int lane) const { return layout().lengthBoxBounds (lane); }
juce::Rectangle<float> SequencerView::diceButtonBounds (int lane) const { return layout().diceButtonBounds (lane); }
juce::Rectangle<float> SequencerView::stepsArea (int lane) const { return layout().stepsArea (lane); }
juce::Rectangle<float> SequencerView::stepBounds (int lane, int step) const { return layout().stepBounds (lane, step); }
int SequencerView::visibleSteps() const noexcept { return SequencerLayout::visibleStepsFor (workingPattern); }
int SequencerView::laneAt (float y) const noexcept { return SequencerLayout::laneAt (y); }
int SequencerView::stepAt (int lane, float x) const noexcept { return layout().stepAt (lane, x); }

juce::Rectangle<int> SequencerView::playheadArea (int lane, int step) const
{
    return layout().playheadArea (lane, step);
}

//==============================================================================
void SequencerView::commit()
{
    // Whatever reached the working copy (an old state, a hand-made pattern), the processor
    // only ever gets lengths 1..32 and legal values.
    workingPattern = legalPattern (workingPattern);
    updateDoubleButton();
    processor.setPattern (workingPattern);
    repaint();
}

void SequencerView::setLaneLength (int lane, int length)
{
    if (lane < 0 || lane >= laneCount)
        return;

    workingPattern.lanes[(size_t) lane].len = std::clamp (length, 1, maxLaneSteps);
    commit();
}

bool SequencerView::isMinorFlavour() const noexcept
{
    const auto raw = processor.rawValues[(size_t) ParameterIndex::chord]->load();
    // Halves to even, as the host's choice index is read elsewhere.
    const auto rounded = std::isfinite (raw) ? std::rint (juce::jlimit (0.0f, (float) (chordTypeCount - 1), raw)) : 0.0f;
    const auto family = chordTypes()[(size_t) rounded].family;
    return family != ChordFamily::Major && family != ChordFamily::Dom;
}

void SequencerView::generate()
{
    constexpr int styleCount = 6;
    auto style = patternRandom.nextInt (styleCount);

    if (style == lastStyle)
        style = (style + 1 + patternRandom.nextInt (styleCount - 1)) % styleCount;

    lastStyle = style;

    int rate = 2; // 1/16
    workingPattern = generatePattern (style, patternRandom, isMinorFlavour(), &rate);
    processor.setParameterValue (ParameterIndex::seqRate, (float) rate);
    processor.setParameterValue (ParameterIndex::seqOn, 1.0f);
    commit();
}

void SequencerView::diceAll()
{
    const auto minor = isMinorFlavour();

    for (int lane = 0; lane < laneCount; ++lane)
        diceLane (workingPattern, lane, patternRandom, minor);

    commit();
}

void SequencerView::polyLengths()
{
    randomizeLaneLengths (workingPattern, patternRandom);
    commit();
}

void SequencerView::doublePattern()
{
    ::doublePattern (workingPattern);
    commit();
}

void SequencerView::clearPattern()
{
    workingPattern = makeDefaultPattern();
    commit();
}

void SequencerView::updateDoubleButton()
{
    doubleButton.setEnabled (canDoublePattern (workingPattern));
}

void SequencerView::takeProcessorPattern()
{
    workingPattern = legalPattern (processor.getPattern());
    updateDoubleButton();
    repaint();
}

void SequencerView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    takeProcessorPattern();
}

void SequencerView::skinChanged()
{
    painter.invalidate();
    repaint();
}

void SequencerView::refresh()
{
    // One read of the playheads per tick, so the lanes, the counter and the running flag all
    // come from the same step.
    const auto shown = processor.feedback.playheads.read();
    const auto count = shown.stepCount;
    const auto running = shown.running;

    if (count == seenStepCount && running == seenRunning)
        return;

    // Only the cells a playhead leaves or enters are redrawn: a running sequencer then costs a
    // few small patches per step rather than the whole view.
    const auto view = layout();
    const auto visible = view.visibleSteps();

    for (int i = 0; i < laneCount; ++i)
    {
        const auto previous = playheadSteps[(size_t) i];
        const auto next = shown.laneSteps[(size_t) i];
        playheadSteps[(size_t) i] = next;

        if (previous == next && running == seenRunning)
            continue;

        if (seenRunning && previous >= 0 && previous < visible)
            repaint (view.playheadArea (i, previous));

        if (running && next >= 0 && next < visible)
            repaint (view.playheadArea (i, next));
    }

    seenStepCount = count;
    seenRunning = running;
}

//==============================================================================
void SequencerView::mouseDown (const juce::MouseEvent& event)
{
    const auto dice = [this] (int lane) { diceLane (workingPattern, lane, patternRandom, isMinorFlavour()); };

    if (gestures.press (workingPattern, layout(), event.position, event.mods.isRightButtonDown(), dice))
        commit();
}

void SequencerView::mouseDrag (const juce::MouseEvent& event)
{
    if (gestures.drag (workingPattern, layout(), event.position))
        commit();
}

void SequencerView::mouseUp (const juce::MouseEvent& event)
{
    if (gestures.release (workingPattern, layout(), event.position))
        commit();
}

void SequencerView::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (SequencerGestures::doubleClick (workingPattern, layout(), event.position))
        commit();
}

void SequencerView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (SequencerGestures::wheel (workingPattern, layout(), event.position, wheel.deltaY))
        commit();
}

//==============================================================================
void SequencerView::resized()
{
    auto header = juce::Rectangle<int> (10, 7, juce::jmax (0, getWidth() - 20),
                                        juce::jmax (juce::jmin (getHeight(), 34) - 12, 0));

    header.removeFromLeft (138); // the section title
    seqOnSwitch.setBounds (header.removeFromLeft (92));
    header.removeFromLeft (46);
    rateStepper.setBounds (header.removeFromLeft (78));
    header.removeFromLeft (54);
    swingStepper.setBounds (header.removeFromLeft (70));
    header.removeFromLeft (40);
    runSelector.setBounds (header.removeFromLeft (222));
    header.removeFromLeft (46);
    rootStepper.setBounds (header.removeFromLeft (70));

    clearButton.setBounds (header.removeFromRight (70));
    header.removeFromRight (6);
    doubleButton.setBounds (header.removeFromRight (84));
    header.removeFromRight (6);
    polyLengthsButton.setBounds (header.removeFromRight (112));
    header.removeFromRight (6);
    diceAllButton.setBounds (header.removeFromRight (86));
    header.removeFromRight (6);
    generateButton.setBounds (header.removeFromRight (98));

    painter.invalidate();
}

bool SequencerView::staticLayerIsStale (float pixelScale) const noexcept
{
    return painter.isStale (pixelScale, getLocalBounds(), visibleSteps());
}

SequencerPainter::Captions SequencerView::headerCaptions() const
{
    return { { { "RATE", rateStepper.getBounds().toFloat(), 40.0f },
               { "SWING", swingStepper.getBounds().toFloat(), 48.0f },
               { "RUN", runSelector.getBounds().toFloat(), 34.0f },
               { "ROOT", rootStepper.getBounds().toFloat(), 40.0f } } };
}

void SequencerView::paint (juce::Graphics& g)
{
    painter.paint (g, getLocalBounds(), layout(), { workingPattern, playheadSteps, seenRunning }, headerCaptions());
}

void SequencerView::drawStaticLayer (juce::Graphics& g) const
{
    SequencerPainter::drawStaticLayer (g, getLocalBounds().toFloat(), layout(), headerCaptions());
}
