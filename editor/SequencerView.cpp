#include "editor/SequencerView.h"

#include "editor/DrawingKit.h"
#include "editor/Palette.h"
#include "engine/PlinkwellProcessor.h"
#include "model/ChordTypes.h"
#include "model/PatternGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
namespace palette = theme::palette;

// Lane rows: the STEPS row is taller, the others share one height, with a 3-pixel gap.
constexpr float firstLaneTop = 42.0f;
constexpr float stepsLaneHeight = 32.0f;
constexpr float valueLaneHeight = 22.0f;
constexpr float laneGap = 3.0f;
constexpr float laneInsetX = 12.0f;
// Inside a row: label, length box, dice button, then the steps.
constexpr float labelWidth = 64.0f;
// These are offsets from the row's left edge. The box ends at 66 + 40 = 106, the dice button runs
// from 110 to 130 at most, and the steps begin at 132, so widening one part means moving those
// after it.
constexpr float lengthBoxX = 66.0f;
constexpr float lengthBoxWidth = 40.0f;
constexpr float diceX = 110.0f;
constexpr float stepsX = 132.0f;

// Vertical drags: pixels per lane length step, per LENGTH table entry and per semitone.
constexpr int pixelsPerLengthStep = 6;
constexpr int pixelsPerLengthEntry = 10;
constexpr int pixelsPerSemitone = 6;
// A release this close to the press (pixels) counts as a click on the length box.
constexpr int clickSlop = 3;
// Mouse positions beyond this are nonsense; clamping keeps pixel arithmetic in int range.
constexpr float maxPixel = 1.0e7f;

// Snapping of the send lanes to unity and of the cutoff lane to no offset.
constexpr float sendUnity = 100.0f;
// Both snap ranges are in lane values, not pixels: a send between 94 and 106 becomes exactly 100,
// and a cutoff between -2.5 and 2.5 becomes 0.
constexpr float sendSnap = 6.0f;
constexpr float cutoffSnap = 2.5f;

const juce::Colour offStep { 0xff23272e };
const juce::Colour gateBar = palette::orange;

juce::Colour white (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); }
juce::Colour black (int alpha) { return juce::Colours::black.withAlpha ((juce::uint8) alpha); }

juce::Rectangle<float> box (float x, float y, float w, float h) { return { x, y, w, h }; }

// Row 1 starts at 42 + 32 + 3 = 77 and each later row 25 pixels lower, so row 3 starts at 127.
float laneTop (int lane) noexcept
{
    return lane <= 0 ? firstLaneTop
                     : firstLaneTop + stepsLaneHeight + laneGap + (float) (lane - 1) * (valueLaneHeight + laneGap);
}

float laneHeight (int lane) noexcept { return lane == 0 ? stepsLaneHeight : valueLaneHeight; }

bool validLane (int lane) noexcept { return lane >= 0 && lane < laneCount; }

/** A pointer coordinate in whole pixels; NaN reads as 0 and far-off values are held in range. */
int wholePixels (float coordinate) noexcept
{
    // Infinity is caught here together with NaN, so it reads as 0 and not as the limit.
    if (! std::isfinite (coordinate))
        return 0;

    return juce::roundToInt (juce::jlimit (-maxPixel, maxPixel, coordinate));
}

/** Lengths 1..32 and every value legal: what the processor may be handed, whatever came in. */
Pattern legalPattern (Pattern pattern) noexcept
{
    for (int i = 0; i < laneCount; ++i)
    {
        auto& lane = pattern.lanes[(size_t) i];
        lane.len = std::clamp (lane.len, 1, maxLaneSteps);

        // Steps beyond the lane's length are made legal too, because a longer length brings them
        // back into play.
        for (auto& value : lane.v)
            value = quantizeLaneValue (i, value);
    }

    return pattern;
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
int SequencerView::nearestLengthIndex (float value) noexcept
{
    // Entry 0 is the answer when no distance is below infinity, which is where NaN and infinite
    // values end up.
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

// An index out of range is clamped to a real row, not refused. Code that must not touch the wrong
// row therefore checks validLane, or the result of laneAt, before it comes here.
juce::Rectangle<float> SequencerView::laneBounds (int lane) const
{
    lane = std::clamp (lane, 0, laneCount - 1);
    return { laneInsetX, laneTop (lane), juce::jmax (0.0f, (float) getWidth() - 2.0f * laneInsetX), laneHeight (lane) };
}

juce::Rectangle<float> SequencerView::lengthBoxBounds (int lane) const
{
    const auto r = laneBounds (lane);
    return { r.getX() + lengthBoxX, r.getY() + 2.0f, lengthBoxWidth, r.getHeight() - 4.0f };
}

// The square is limited by the row: a 32-pixel row gives min (28, 20) = 20 and a 22-pixel row
// gives 18, centred in height.
juce::Rectangle<float> SequencerView::diceButtonBounds (int lane) const
{
    const auto r = laneBounds (lane);
    const auto s = juce::jmin (r.getHeight() - 4.0f, 20.0f);
    return { r.getX() + diceX, r.getY() + r.getHeight() / 2.0f - s / 2.0f, s, s };
}

juce::Rectangle<float> SequencerView::stepsArea (int lane) const
{
    const auto r = laneBounds (lane);
    return { r.getX() + stepsX, r.getY(), juce::jmax (r.getWidth() - stepsX, 0.0f), r.getHeight() };
}

// The width is divided by the visible columns and not by the lane's own length, so columns line up
// from row to row even when the lanes differ in length.
juce::Rectangle<float> SequencerView::stepBounds (int lane, int step) const
{
    const auto area = stepsArea (lane);
    const auto cw = area.getWidth() / (float) visibleSteps();
    return { area.getX() + (float) step * cw, area.getY(), cw, area.getHeight() };
}

// A single lane of more than 16 steps switches all rows to 32 columns. A lane of 17 then shows 17
// live cells and 15 dark ones.
int SequencerView::visibleSteps() const noexcept
{
    const auto longer = std::any_of (workingPattern.lanes.begin(), workingPattern.lanes.end(),
                                     [] (const Lane& lane) { return lane.len > maxLaneSteps / 2; });
    return longer ? maxLaneSteps : maxLaneSteps / 2;
}

int SequencerView::laneAt (float y) const noexcept
{
    for (int i = 0; i < laneCount; ++i)
        if (laneTop (i) - 1.5f <= y && y < laneTop (i) + laneHeight (i) + 1.5f)
            return i;

    return -1;
}

// The result is a visible column, which may lie past the lane's own length. With 16 columns across
// 640 pixels, an x of 100 pixels into the area gives 100 / 640 * 16 = 2.5, so step 2.
int SequencerView::stepAt (int lane, float x) const noexcept
{
    if (! validLane (lane))
        return -1;

    const auto area = stepsArea (lane);
    const auto visible = visibleSteps();

    // Written so that NaN, and an area of no width, find no step.
    if (! (x >= area.getX() && x < area.getRight()))
        return -1;

    const auto column = std::trunc ((x - area.getX()) / area.getWidth() * (float) visible);
    // Rounding close to the right edge could yield the column count itself; the limit keeps the
    // result a usable index.
    return (int) juce::jlimit (0.0f, (float) (visible - 1), column);
}

// Maps height within the row to the lane's range, with 2 pixels left out at top and bottom. In a
// 22-pixel row 18 remain, so a point 11 pixels below the row's top gives (2 + 18 - 11) / 18 = 0.5,
// the middle of the range. Positions above or below the row are held at the maximum or minimum,
// which lets a drag leave the row.
float SequencerView::valueAtY (int lane, float y) const noexcept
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

// Tests the same rectangle that lengthBoxBounds returns for drawing, so the two have to be changed
// together.
bool SequencerView::inLengthBox (int lane, juce::Point<float> point) const noexcept
{
    const auto r = laneBounds (lane);
    return r.getX() + lengthBoxX <= point.x && point.x < r.getX() + lengthBoxX + lengthBoxWidth
           && r.getY() + 2.0f <= point.y && point.y < r.getBottom() - 2.0f;
}

bool SequencerView::onDiceButton (int lane, juce::Point<float> point) const noexcept
{
    const auto d = diceButtonBounds (lane);
    return d.getX() <= point.x && point.x < d.getRight() && d.getY() <= point.y && point.y < d.getBottom();
}

//==============================================================================
void SequencerView::commit()
{
    // Whatever reached the working copy (an old state, a hand-made pattern), the processor
    // only ever gets lengths 1..32 and legal values.
    workingPattern = legalPattern (workingPattern);
    // Asked after the clean-up, because the answer depends on the pattern as it will be sent.
    updateDoubleButton();
    processor.setPattern (workingPattern);
    repaint();
}

// Only the length changes here; the values beyond a shortened end stay in the lane and show again
// when it grows. Lengths out of range are clamped, so callers can pass the current length plus or
// minus one without checking.
void SequencerView::setLaneLength (int lane, int length)
{
    if (! validLane (lane))
        return;

    workingPattern.lanes[(size_t) lane].len = std::clamp (length, 1, maxLaneSteps);
    commit();
}

// Picks the flavour handed to the generator and the dice from the current chord parameter. Any
// family other than Major and Dom counts as minor. A value that is not finite reads as chord 0,
// and the limit keeps the index inside the table before it is used.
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

    // Never the same style twice running: the offset is 1 to 5, which modulo 6 cannot lead back to
    // the start. Style 4 with a random 3 gives (4 + 1 + 3) % 6 = 2.
    if (style == lastStyle)
        style = (style + 1 + patternRandom.nextInt (styleCount - 1)) % styleCount;

    lastStyle = style;

    // Passed by pointer so that the generator can choose another rate; 2 stands if it leaves the
    // value alone.
    int rate = 2; // 1/16
    workingPattern = generatePattern (style, patternRandom, isMinorFlavour(), &rate);
    processor.setParameterValue (ParameterIndex::seqRate, (float) rate);
    processor.setParameterValue (ParameterIndex::seqOn, 1.0f);
    commit();
}

void SequencerView::diceAll()
{
    // Read once before the loop, so all lanes are rolled for the same flavour even if the chord
    // changes meanwhile.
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

// The leading colons in the body pick the free function; without them the name would find this
// member, which takes no argument.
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

// Whatever replaces or edits workingPattern has to end up here, or the button shows a stale state.
// commit and takeProcessorPattern both see to it.
void SequencerView::updateDoubleButton()
{
    doubleButton.setEnabled (canDoublePattern (workingPattern));
}

// The inward counterpart of commit: it reads the processor's pattern without writing it back, so
// taking over a change cannot set off another setPattern from here. A drag in progress goes on
// with the new pattern, since mouseDrag looks up its lane afresh each time.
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
    staticLayer = {};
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
    const auto visible = visibleSteps();

    for (int i = 0; i < laneCount; ++i)
    {
        const auto previous = playheadSteps[(size_t) i];
        const auto next = shown.laneSteps[(size_t) i];
        playheadSteps[(size_t) i] = next;

        if (previous == next && running == seenRunning)
            continue;

        if (seenRunning && previous >= 0 && previous < visible)
            repaint (playheadArea (i, previous));

        if (running && next >= 0 && next < visible)
            repaint (playheadArea (i, next));
    }

    seenStepCount = count;
    seenRunning = running;
}

juce::Rectangle<int> SequencerView::playheadArea (int lane, int step) const
{
    // The glow reaches a pixel beyond the column, the outline a little further.
    return stepBounds (lane, step).expanded (2.0f).getSmallestIntegerContainer();
}

//==============================================================================
void SequencerView::mouseDown (const juce::MouseEvent& event)
{
    const auto point = event.position;
    // dragLane stays set only for gestures that continue in mouseDrag. One-shot actions below put
    // it back to -1, which makes the drag calls that follow do nothing.
    dragLane = laneAt (point.y);
    dragStep = -1;
    lengthDrag = verticalDrag = false;

    if (dragLane < 0)
        return;

    const auto lane = dragLane;
    auto& laneData = workingPattern.lanes[(size_t) lane];

    if (inLengthBox (lane, point))
    {
        lengthDrag = true;
        // The length at the press is kept for the whole drag, so moving back to the start brings
        // the old length back.
        dragStartY = wholePixels (point.y);
        dragStartValue = (float) laneData.len;
        return;
    }

    if (onDiceButton (lane, point))
    {
        diceLane (workingPattern, lane, patternRandom, isMinorFlavour());
        commit();
        dragLane = -1;
        return;
    }

    const auto step = stepAt (lane, point.x);

    if (step < 0)
    {
        dragLane = -1;
        return;
    }

    auto& value = laneData.v[(size_t) step];

    if (event.mods.isRightButtonDown())
    {
        // A right click puts the step back to its lane's default and ends there, so no painting
        // follows.
        value = laneInfo (lane).defaultValue;
        commit();
        dragLane = -1;
        return;
    }

    switch (lane)
    {
        case LaneIndex::steps:
            // The press flips the gate and remembers the new state. Dragging on then gives the
            // other columns that same state instead of flipping each of them.
            value = value > 0.5f ? 0.0f : 1.0f;
            paintValue = value;
            break;

        case LaneIndex::length:
        case LaneIndex::note:
            // These two lanes keep their value on the press and change it by vertical distance, so
            // a click alone does not disturb a step.
            verticalDrag = true;
            dragStartY = wholePixels (point.y);
            dragStartValue = paintValue = value;
            break;

        default:
            // The other lanes take the value under the pointer at once.
            value = paintValue = valueAtY (lane, point.y);
            break;
    }

    dragStep = step;
    commit();
}

void SequencerView::mouseDrag (const juce::MouseEvent& event)
{
    if (! validLane (dragLane))
        return;

    const auto lane = dragLane;
    auto& laneData = workingPattern.lanes[(size_t) lane];
    const auto y = wholePixels (event.position.y);

    if (lengthDrag)
    {
        // Integer division drops the remainder towards zero: from 16, a move of 20 pixels up gives
        // 16 + 20 / 6 = 19, and 5 pixels down still gives 16.
        const auto length = std::clamp (juce::roundToInt (dragStartValue) + (dragStartY - y) / pixelsPerLengthStep,
                                        1, maxLaneSteps);

        // Without this test, each pixel of movement would send the same pattern to the processor
        // again.
        if (length != laneData.len)
        {
            laneData.len = length;
            commit();
        }

        return;
    }

    const auto area = stepsArea (lane);
    const auto visible = visibleSteps();

    // The limits below need at least one pixel of width, or the lower bound would exceed the
    // upper.
    if (area.getWidth() < 1.0f)
        return;

    // Held inside the steps area, so a drag beyond either end keeps painting the end column.
    const auto x = std::isnan (event.position.x) ? area.getX()
                                                 : juce::jlimit (area.getX(), area.getRight() - 1.0f, event.position.x);
    // The inner result can be -1 when no step is found, and is then held at column 0.
    const auto step = juce::jlimit (0, visible - 1, stepAt (lane, x));

    if (verticalDrag && step == dragStep)
    {
        const auto d = dragStartY - y; // upwards is positive
        float value;

        // The LENGTH lane moves through its table, where 25 pixels up is 25 / 10 = 2 entries above
        // the one nearest to the start value. The note lane moves in semitones, where 20 pixels up
        // adds 20 / 6 = 3, held within two octaves either way.
        if (lane == LaneIndex::length)
            value = lengthValues[(size_t) std::clamp (nearestLengthIndex (dragStartValue) + d / pixelsPerLengthEntry,
                                                      0, (int) lengthValues.size() - 1)];
        else
            value = juce::jlimit (-24.0f, 24.0f, dragStartValue + (float) (d / pixelsPerSemitone));

        // Remembered so that moving sideways next copies this value into the neighbouring columns.
        paintValue = value;
        laneData.v[(size_t) step] = value;
        commit();
        return;
    }

    // Gates keep the state set by the press; the other painted lanes follow the pointer's height
    // all the time.
    if (! verticalDrag && lane != LaneIndex::steps)
        paintValue = valueAtY (lane, event.position.y);

    // Every column between the last one painted and this one, so a fast drag leaves no gaps.
    const auto from = dragStep < 0 ? step : dragStep;

    // Both ends are included and either direction works: from column 3 to 6, or from 6 to 3,
    // columns 3, 4, 5 and 6 are written.
    for (int s = juce::jmin (from, step); s <= juce::jmax (from, step); ++s)
        laneData.v[(size_t) s] = paintValue;

    dragStep = step;

    // The new column becomes the origin for further vertical movement. With the old origin, the
    // height gained before would count a second time.
    if (verticalDrag)
    {
        dragStartY = y;
        dragStartValue = paintValue;
    }

    commit();
}

void SequencerView::mouseUp (const juce::MouseEvent& event)
{
    // A press on the length box changes nothing itself; a release less than 3 pixels away counts
    // as a click. That limit is below the 6 pixels a drag needs for its first step, so a shaky
    // click does not alter the length as well.
    if (lengthDrag && validLane (dragLane) && std::abs (wholePixels (event.position.y) - dragStartY) < clickSlop)
    {
        const auto middle = laneBounds (dragLane).getX() + lengthBoxX + lengthBoxWidth / 2.0f;
        // The left half of the box shortens the lane and the right half lengthens it, matching the
        // minus and plus marks that drawLane puts there. The middle is at 12 + 66 + 20 = 98.
        const auto delta = event.position.x < middle ? -1 : 1;
        setLaneLength (dragLane, workingPattern.lanes[(size_t) dragLane].len + delta);
    }

    dragLane = -1;
    lengthDrag = verticalDrag = false;
}

void SequencerView::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto point = event.position;
    const auto lane = laneAt (point.y);

    if (lane < 0)
        return;

    if (inLengthBox (lane, point))
    {
        // The two clicks have already moved the length by one each. Setting 16 outright makes the
        // result independent of them.
        setLaneLength (lane, maxLaneSteps / 2);
        return;
    }

    // A gate step's double click is two toggles already, which leave it as it was.
    if (lane == LaneIndex::steps)
        return;

    // Returns a step to its default. On the dice button stepAt finds no step, so a double click
    // there is just two rolls.
    if (const auto step = stepAt (lane, point.x); step >= 0)
    {
        workingPattern.lanes[(size_t) lane].v[(size_t) step] = laneInfo (lane).defaultValue;
        commit();
    }
}

void SequencerView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Zero and NaN are neither up nor down; any size of movement is one notch.
    if (! (wheel.deltaY > 0.0f || wheel.deltaY < 0.0f))
        return;

    const auto dir = wheel.deltaY > 0.0f ? 1 : -1;
    const auto point = event.position;
    const auto lane = laneAt (point.y);

    if (lane < 0)
        return;

    auto& laneData = workingPattern.lanes[(size_t) lane];

    if (inLengthBox (lane, point))
    {
        // No range check is needed, as setLaneLength clamps: a notch up at 32 stays at 32.
        setLaneLength (lane, laneData.len + dir);
        return;
    }

    const auto step = stepAt (lane, point.x);

    // The wheel leaves gates alone, since they are only on or off.
    if (step < 0 || lane == LaneIndex::steps)
        return;

    auto& value = laneData.v[(size_t) step];
    const auto& info = laneInfo (lane);

    // A length value moves to the next table entry, starting from the entry nearest to it, because
    // its values are not evenly spaced units. The other lanes add their own step and stop at the
    // ends of their range.
    if (lane == LaneIndex::length)
        value = lengthValues[(size_t) std::clamp (nearestLengthIndex (value) + dir, 0, (int) lengthValues.size() - 1)];
    else
        value = juce::jlimit (info.minValue, info.maxValue, value + (float) dir * wheelStep (lane));

    commit();
}

//==============================================================================
void SequencerView::resized()
{
    // The header strip is 34 - 12 = 22 pixels high and shrinks to nothing in a very low view. The
    // left group takes 856 pixels and the right one 474, so all controls get their full width from
    // a view width of 1350. Below that the generate button, which is placed last, gives way first.
    auto header = juce::Rectangle<int> (10, 7, juce::jmax (0, getWidth() - 20),
                                        juce::jmax (juce::jmin (getHeight(), 34) - 12, 0));

    header.removeFromLeft (138); // the section title
    seqOnSwitch.setBounds (header.removeFromLeft (92));
    // The space in front of a stepper or selector has to hold its caption from drawStaticLayer:
    // RATE needs 40 pixels plus 4 of distance out of these 46.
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

    // An empty image counts as stale, so the next paint draws the captions at the controls' new
    // places.
    staticLayer = {};
}

bool SequencerView::staticLayerIsStale (float pixelScale) const noexcept
{
    return staticLayer.isNull() || std::abs (pixelScale - staticLayerScale) > 0.01f
           || visibleSteps() != staticLayerSteps
           || staticLayer.getWidth() != juce::jmax (1, juce::roundToInt ((float) getWidth() * pixelScale))
           || staticLayer.getHeight() != juce::jmax (1, juce::roundToInt ((float) getHeight() * pixelScale));
}

void SequencerView::paint (juce::Graphics& g)
{
    const auto visible = visibleSteps();
    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

    if (staticLayerIsStale (scale))
    {
        staticLayerScale = scale;
        staticLayerSteps = visible;
        staticLayer = juce::Image (juce::Image::ARGB,
                                   juce::jmax (1, juce::roundToInt ((float) getWidth() * scale)),
                                   juce::jmax (1, juce::roundToInt ((float) getHeight() * scale)),
                                   true, juce::NativeImageType());
        juce::Graphics layer (staticLayer);
        layer.addTransform (juce::AffineTransform::scale (scale));
        drawStaticLayer (layer);
    }

    g.setOpacity (1.0f);
    g.drawImage (staticLayer, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    // A playhead's move repaints a few cells only: lanes and cells outside them are skipped.
    const auto clip = g.getClipBounds().toFloat();

    for (int lane = 0; lane < laneCount; ++lane)
    {
        if (! clip.intersects (laneBounds (lane).expanded (4.0f)))
            continue;

        drawLane (g, lane, visible, clip);

        if (lane == LaneIndex::steps)
            drawGateLengths (g, visible, clip);

        const auto r = laneBounds (lane);
        const auto area = stepsArea (lane);
        const auto cw = area.getWidth() / (float) visible;
        const auto colour = laneInfo (lane).colour;
        const auto length = workingPattern.lanes[(size_t) lane].len;

        if (length < visible)
        {
            const auto x = area.getX() + (float) length * cw;
            g.setColour (colour.withAlpha ((juce::uint8) 76));
            g.fillRect (box (x - 2.5f, r.getY() + 1.0f, 5.0f, r.getHeight() - 2.0f));
            g.setColour (colour);
            g.fillRect (box (x - 1.0f, r.getY() + 1.0f, 2.0f, r.getHeight() - 2.0f));
        }

        const auto p = playheadSteps[(size_t) lane];

        if (seenRunning && p >= 0 && p < visible)
        {
            const auto head = box (area.getX() + (float) p * cw + 0.5f, r.getY() + 1.0f,
                                   juce::jmax (cw - 1.0f, 0.0f), juce::jmax (r.getHeight() - 2.0f, 0.0f));
            const auto isSteps = lane == LaneIndex::steps;
            g.setColour ((isSteps ? juce::Colours::white : colour).withAlpha ((juce::uint8) 46));
            g.fillRoundedRectangle (head.expanded (1.0f), 4.0f);
            g.setColour (isSteps ? juce::Colours::white : colour.brighter (0.5f));
            g.drawRoundedRectangle (head, 3.0f, 1.4f);
        }
    }
}

// Draws what changes in one row: the length figure and a cell per visible column. The frame, label
// and bands below come from the static layer, so nothing here may paint over the whole row.
void SequencerView::drawLane (juce::Graphics& g, int lane, int visible, juce::Rectangle<float> clip) const
{
    const auto r = laneBounds (lane);
    const auto& info = laneInfo (lane);
    const auto colour = info.colour;
    const auto& laneData = workingPattern.lanes[(size_t) lane];

    const auto lengthBox = lengthBoxBounds (lane);
    // A length of 16 is shown in grey, so lanes that differ from it stand out in their own colour.
    theme::drawText (g, juce::String (laneData.len), lengthBox, theme::font (12.0f),
                     laneData.len == maxLaneSteps / 2 ? palette::labelGrey : colour, juce::Justification::centred);
    const auto mid = lengthBox.getCentreY();
    // A small minus at the left of the box and a plus at the right, made of one bar and of two
    // crossing bars.
    g.setColour (palette::dimGrey);
    g.fillRect (box (lengthBox.getX() + 3.0f, mid - 0.5f, 3.0f, 1.0f));
    g.fillRect (box (lengthBox.getX() + 34.0f, mid - 0.5f, 3.0f, 1.0f));
    g.fillRect (box (lengthBox.getX() + 35.0f, mid - 1.5f, 1.0f, 3.0f));

    const auto area = stepsArea (lane);
    const auto cw = area.getWidth() / (float) visible;
    // Figures are drawn only where a column has room for them: 16 columns need a steps area of 352
    // pixels, 32 need 704.
    const auto showText = cw >= 22.0f;

    for (int s = 0; s < visible; ++s)
    {
        const auto left = area.getX() + (float) s * cw;
        const auto cell = box (left + 1.5f, r.getY() + 2.0f, juce::jmax (cw - 3.0f, 0.0f), juce::jmax (r.getHeight() - 4.0f, 0.0f));

        // The test uses the whole column plus 2 pixels, not the cell, because the glow of a lit
        // gate reaches past the cell's edge.
        if (! clip.intersects (box (left, r.getY(), cw, r.getHeight()).expanded (2.0f)))
            continue;

        // Steps past the lane's end are only darkened. Their stored values are not shown, although
        // the mouse can still change them.
        if (s >= laneData.len)
        {
            g.setColour (black (128));
            g.fillRect (cell);
            continue;
        }

        const auto v = laneData.v[(size_t) s];
        const auto midY = cell.getCentreY();

        switch (lane)
        {
            case LaneIndex::steps:
            {
                const auto on = v > 0.5f;

                if (on)
                {
                    g.setColour (colour.withAlpha ((juce::uint8) 64));
                    g.fillRoundedRectangle (cell.expanded (1.5f), 4.5f);
                }

                // A shadow 1.2 pixels lower, which the face drawn next covers except for its
                // bottom edge.
                g.setColour (black (178));
                g.fillRoundedRectangle (cell.translated (0.0f, 1.2f), 3.5f);

                const auto base = on ? colour : offStep;
                g.setGradientFill (juce::ColourGradient::vertical (base.brighter (on ? 0.35f : 0.15f), cell.getY(),
                                                                   base.darker (on ? 0.25f : 0.4f), cell.getBottom()));
                g.fillRoundedRectangle (cell, 3.5f);

                if (on)
                {
                    g.setGradientFill (juce::ColourGradient (white (115), cell.getCentre(), white (0), cell.getTopLeft(), true));
                    g.fillRoundedRectangle (cell, 3.5f);
                }

                g.setColour (white (on ? 128 : 26));
                g.fillRoundedRectangle (box (cell.getX() + 3.0f, cell.getY() + 1.0f, juce::jmax (cell.getWidth() - 6.0f, 0.0f), 1.0f), 0.5f);
                break;
            }

            case LaneIndex::length:
            {
                // The bar shows the position in the table and not the length itself, so entries
                // differ by equal heights. Adding 1 keeps the shortest entry visible, and the
                // longest fills the cell.
                const auto k = (float) (nearestLengthIndex (v) + 1);
                const auto top = cell.getBottom() - cell.getHeight() * k / (float) lengthValues.size();
                drawStepCell (g, colour, box (cell.getX() + 1.0f, top, juce::jmax (cell.getWidth() - 2.0f, 0.0f), cell.getBottom() - top), 0.8f);

                if (showText)
                {
                    g.setColour (palette::text);
                    g.setFont (theme::font (9.5f));
                    g.drawText (laneValueText (LaneIndex::length, v), cell, juce::Justification::centred, false);
                }
                break;
            }

            case LaneIndex::note:
            case LaneIndex::cutoff:
            {
                g.setColour (white (20));
                g.fillRect (box (cell.getX(), midY - 0.5f, cell.getWidth(), 1.0f));

                // Bars grow up or down from the middle line. In an 18-pixel cell a ratio of 0.5
                // gives a bar of 9 * 0.5 = 4.5 pixels above the line, and -0.5 the same below it.
                // A value of zero leaves just the line.
                const auto ratio = juce::jlimit (-1.0f, 1.0f, v / info.maxValue);

                if (std::abs (ratio) > 0.001f)
                {
                    const auto height = cell.getHeight() / 2.0f * std::abs (ratio);
                    const auto top = ratio > 0.0f ? midY - height : midY;
                    const auto bar = box (cell.getX() + 1.0f, top, juce::jmax (cell.getWidth() - 2.0f, 0.0f), height);
                    g.setGradientFill (juce::ColourGradient::vertical (colour.brighter (0.25f).withAlpha ((juce::uint8) 230), bar.getY(),
                                                                       colour.darker (0.45f).withAlpha ((juce::uint8) 230), bar.getBottom()));
                    g.fillRoundedRectangle (bar, 1.5f);
                    g.setColour (white (69));
                    g.fillRect (box (cell.getX() + 2.0f, top, juce::jmax (cell.getWidth() - 4.0f, 0.0f), 1.0f));
                }

                if (lane == LaneIndex::note && showText && std::abs (v) > 0.5f)
                {
                    g.setColour (palette::text);
                    g.setFont (theme::font (10.0f));
                    g.drawText (laneValueText (LaneIndex::note, v), cell, juce::Justification::centred, false);
                }
                break;
            }

            default:
            {
                // The value's share of the lane's range, which relies on the maximum differing
                // from the minimum.
                const auto n = juce::jlimit (0.0f, 1.0f, (v - info.minValue) / (info.maxValue - info.minValue));
                const auto top = cell.getBottom() - cell.getHeight() * n;
                // Velocity also shows in the strength of the colour, from 0.55 at the bottom to
                // 0.95 at the top; half way gives 0.75.
                const auto alpha = lane == LaneIndex::velocity ? 0.55f + 0.4f * n : 0.85f;
                drawStepCell (g, colour, box (cell.getX() + 1.0f, top, juce::jmax (cell.getWidth() - 2.0f, 0.0f), cell.getBottom() - top), alpha);

                if (lane == LaneIndex::delay || lane == LaneIndex::reverb)
                {
                    g.setColour (white (46));
                    g.fillRect (box (cell.getX(), midY - 0.5f, cell.getWidth(), 1.0f));
                }
                break;
            }
        }
    }
}

// Draws a bar along the bottom of the gate row for each step that is on, as long as the LENGTH
// lane says, in units of one column: a length of 1.5 spans a column and a half. The two lanes are
// combined here because each loops at its own length.
void SequencerView::drawGateLengths (juce::Graphics& g, int visible, juce::Rectangle<float> clip) const
{
    const auto r = laneBounds (LaneIndex::steps);
    const auto area = stepsArea (LaneIndex::steps);
    const auto cw = area.getWidth() / (float) visible;
    const auto& gates = workingPattern.lanes[LaneIndex::steps];
    const auto& lengths = workingPattern.lanes[LaneIndex::length];
    const auto lengthCount = std::clamp (lengths.len, 1, maxLaneSteps);
    const auto bottom = r.getBottom();

    for (int s = 0; s < juce::jmin (gates.len, visible); ++s)
    {
        if (! (gates.v[(size_t) s] > 0.5f))
            continue;

        // The length lane repeats under the gates: with 5 steps in it, gate 7 takes its value from
        // entry 7 % 5 = 2. The clamp above guarantees a divisor of at least 1.
        const auto gate = lengths.v[(size_t) (((s % lengthCount) + lengthCount) % lengthCount)];
        const auto x0 = area.getX() + (float) s * cw;
        // Long gates stop 2 pixels before the end of the area instead of wrapping round to the
        // first column.
        const auto x1 = juce::jmin (x0 + gate * cw, area.getRight() - 2.0f);
        const auto w = x1 - x0;

        // Tested against the bar and not its column, since a long bar crosses later columns. When
        // a playhead move redraws one of those, its piece of the bar has to be drawn again over
        // the fresh cell.
        if (! clip.intersects (box (x0, bottom - 8.0f, juce::jmax (w, 4.0f) + 2.0f, 7.0f)))
            continue;

        g.setColour (gateBar.withAlpha ((juce::uint8) 64));
        g.fillRoundedRectangle (box (x0 + 1.0f, bottom - 7.0f, juce::jmax (w - 1.0f, 4.0f), 5.0f), 2.5f);
        g.setColour (gateBar);
        g.fillRoundedRectangle (box (x0 + 2.0f, bottom - 6.0f, juce::jmax (w - 3.0f, 3.0f), 3.0f), 1.5f);
    }
}

// The shared bar of the LENGTH lane and the plain value lanes: a gradient with a light line on its
// top edge, whose strength is 0.3 of the bar's alpha. A value at the bottom of its range gives no
// height, and then the line is left out too.
void SequencerView::drawStepCell (juce::Graphics& g, juce::Colour laneColour, juce::Rectangle<float> rect, float alpha)
{
    if (rect.getHeight() <= 0.0f)
        return;

    const auto a = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f));
    g.setGradientFill (juce::ColourGradient::vertical (laneColour.brighter (0.25f).withAlpha (a), rect.getY(),
                                                       laneColour.darker (0.45f).withAlpha (a), rect.getBottom()));
    g.fillRoundedRectangle (rect, 1.5f);
    g.setColour (white (juce::jlimit (0, 255, juce::roundToInt (0.3f * alpha * 255.0f))));
    g.fillRect (box (rect.getX() + 1.0f, rect.getY(), juce::jmax (rect.getWidth() - 2.0f, 0.0f), 1.0f));
}

// The shadow goes first and one pixel lower, so the text covers most of it and looks engraved.
void SequencerView::drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> rect,
                               juce::Colour colour, float size, juce::Justification justification)
{
    g.setColour (palette::engraveShadow);
    theme::drawCaption (g, text, rect.translated (0.0f, 1.0f), size, 1.2f, justification);
    g.setColour (colour);
    theme::drawCaption (g, text, rect, size, 1.2f, justification);
}

// Draws the frame, captions, labels, dice, bands and step numbers into the cached image. Anything
// added here that depends on further state has to be added to staticLayerIsStale as well, or it
// will keep its old look until something else renews the image.
void SequencerView::drawStaticLayer (juce::Graphics& g) const
{
    theme::drawSection (g, getLocalBounds().toFloat(), "SEQUENCER", palette::gold);

    // The captions follow the controls' current bounds, so resized must have placed those before
    // this runs. Each width has to fit the space that resized leaves in front of its control.
    const struct
    {
        const char* text;
        const juce::Component& control;
        float width;
    } captions[] { { "RATE", rateStepper, 40.0f }, { "SWING", swingStepper, 48.0f },
                   { "RUN", runSelector, 34.0f }, { "ROOT", rootStepper, 40.0f } };
    const auto visible = visibleSteps();

    for (const auto& caption : captions)
    {
        const auto bounds = caption.control.getBounds().toFloat();
        drawLabel (g, caption.text, box (bounds.getX() - 4.0f - caption.width, bounds.getY(), caption.width, bounds.getHeight()),
                   palette::labelGrey, 9.0f, juce::Justification::centredRight);
    }

    for (int lane = 0; lane < laneCount; ++lane)
    {
        const auto r = laneBounds (lane);
        const auto& info = laneInfo (lane);

        drawLabel (g, info.label, box (r.getX(), r.getY(), labelWidth, r.getHeight()), info.colour, 9.0f,
                   juce::Justification::centredLeft);
        theme::fillDisplay (g, lengthBoxBounds (lane), 3.0f);

        const auto dice = diceButtonBounds (lane);
        const auto s = dice.getWidth();
        const auto faceHeight = juce::jmax (s - 1.5f, 0.0f);
        theme::drawKeycap (g, dice.withHeight (faceHeight), 4.0f, palette::keycap, false, false, true);
        g.setColour (info.colour.withAlpha ((juce::uint8) 0xd9));

        // The five pips of a die as fractions of the face; the height is that of the keycap's
        // face, 1.5 pixels less than the square, so the pattern stays centred on it.
        for (const auto& [fx, fy] : { std::pair { 0.3f, 0.3f }, { 0.7f, 0.7f }, { 0.5f, 0.5f }, { 0.7f, 0.3f }, { 0.3f, 0.7f } })
        {
            const auto diameter = 0.15f * s;
            g.fillEllipse (box (dice.getX() + fx * s - diameter / 2.0f, dice.getY() + fy * faceHeight - diameter / 2.0f,
                                diameter, diameter));
        }

        theme::drawInset (g, stepsArea (lane).expanded (1.0f), 4.0f);

        // The beat bands lie under the cells and depend only on the columns: drawn once here.
        const auto area = stepsArea (lane);
        const auto cw = area.getWidth() / (float) visible;
        g.setColour (white (8));

        // One band per four columns, each 1 pixel narrower than its group, which leaves a fine
        // line between beats.
        for (int column = 0; column < visible; column += 4)
            g.fillRect (box (area.getX() + (float) column * cw + 0.5f, r.getY() + 1.0f, juce::jmax (4.0f * cw - 1.0f, 0.0f),
                             juce::jmax (r.getHeight() - 2.0f, 0.0f)));
    }

    const auto area = stepsArea (laneCount - 1);
    const auto cw = area.getWidth() / (float) visible;

    // Numbers every fourth column from 1, so 16 columns show 1, 5, 9 and 13. Their height is fixed
    // at 251 and does not follow laneTop, so a change to the row heights or the number of lanes
    // has to be carried over by hand.
    for (int n = 0; n < visible; n += 4)
    {
        const auto x = area.getX() + (float) n * cw + 3.0f;
        const auto number = juce::String (n + 1);
        g.setColour (palette::engraveShadow);
        theme::drawCaption (g, number, box (x, 252.0f, 30.0f, 10.0f), 8.5f, 1.2f, juce::Justification::centredLeft);
        g.setColour (palette::dimGrey);
        theme::drawCaption (g, number, box (x, 251.0f, 30.0f, 10.0f), 8.5f, 1.2f, juce::Justification::centredLeft);
    }
}
