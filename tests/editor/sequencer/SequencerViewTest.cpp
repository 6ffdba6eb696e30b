#include "kits/DataFolderTestKit.h"
#include "kits/MessagePump.h"
#include "kits/MouseEventKit.h"
#include "kits/PatternTestKit.h"
#include "kits/ProcessorTestKit.h"

#include "editor/widgets/ChordDisplay.h"
#include "editor/panel/MainPanel.h"
#include "editor/widgets/Meter.h"
#include "editor/widgets/Segmented.h"
#include "editor/sequencer/SequencerView.h"
#include "editor/look/Skins.h"
#include "editor/widgets/Stepper.h"
#include "editor/widgets/Switch.h"
#include "model/ChordTypes.h"
#include "model/PresetLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace
{
using namespace LaneIndex;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> down,
                             juce::ModifierKeys modifiers, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, down, now, clicks,
                             position != down);
}

juce::MouseWheelDetails wheelOf (float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    return details;
}

/** The mean brightness of a picture's pixels inside a rectangle. */
float meanBrightness (const juce::Image& image, juce::Rectangle<float> area)
{
    const auto pixels = area.getSmallestIntegerContainer().getIntersection (image.getBounds());
    float sum = 0.0f;

    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            sum += image.getPixelAt (x, y).getBrightness();

    return sum / (float) juce::jmax (1, pixels.getWidth() * pixels.getHeight());
}

/** A view on the panel's rectangle over a processor that starts from the cleared pattern. */
struct SequencerViewTest : ::testing::Test
{
    SequencerViewTest()
    {
        processor.setPattern (makeDefaultPattern());
        view = std::make_unique<SequencerView> (processor);
        view->setBounds (14, 398, 1372, 266);
        view->getRandom().setSeed (4711);
    }

    ~SequencerViewTest() override { theme::setSkin (0); }

    /** Sets the processor's pattern as a preset or state load would and lets the message arrive. */
    void handIn (const Pattern& pattern)
    {
        processor.setPattern (pattern);
        pumpMessages (20);
    }

    Lane lane (int index) const { return processor.getPattern().lanes[(size_t) index]; }
    float value (int laneIndex, int step) const { return lane (laneIndex).v[(size_t) step]; }

    juce::Point<float> cell (int laneIndex, int step) const { return view->stepBounds (laneIndex, step).getCentre(); }

    /** The height in a lane's cells that stands for a value. */
    float yFor (int laneIndex, float v) const
    {
        const auto r = view->laneBounds (laneIndex);
        const auto& info = laneInfo (laneIndex);
        const auto inner = r.getHeight() - 4.0f;
        return r.getY() + 2.0f + inner * (1.0f - (v - info.minValue) / (info.maxValue - info.minValue));
    }

    juce::Point<float> lengthBoxPoint (int laneIndex, bool rightHalf) const
    {
        const auto box = view->lengthBoxBounds (laneIndex);
        return { box.getX() + (rightHalf ? 30.0f : 10.0f), box.getCentreY() };
    }

    void press (juce::Point<float> at, juce::ModifierKeys modifiers = leftButton)
    {
        down = at;
        view->mouseDown (mouseEvent (*view, at, down, modifiers));
    }

    void dragTo (juce::Point<float> at) { view->mouseDrag (mouseEvent (*view, at, down, leftButton)); }
    void release (juce::Point<float> at) { view->mouseUp (mouseEvent (*view, at, down, {})); }

    void click (juce::Point<float> at, juce::ModifierKeys modifiers = leftButton)
    {
        press (at, modifiers);
        release (at);
    }

    /** As JUCE delivers it: two presses and releases, then the double click. */
    void doubleClick (juce::Point<float> at)
    {
        click (at);
        down = at;
        view->mouseDown (mouseEvent (*view, at, at, leftButton, 2));
        view->mouseUp (mouseEvent (*view, at, at, {}, 2));
        view->mouseDoubleClick (mouseEvent (*view, at, at, {}, 2));
    }

    void wheel (juce::Point<float> at, float deltaY) { view->mouseWheelMove (mouseEvent (*view, at, at, {}), wheelOf (deltaY)); }

    PlinkwellProcessor processor;
    std::unique_ptr<SequencerView> view;
    juce::Point<float> down;
};

TEST_F (SequencerViewTest, ShowsSixteenColumnsUntilOneLaneIsLongerAndThenThirtyTwoForAll)
{
    const struct
    {
        int laneIndex, length, visible;
    } cases[] { { steps, 16, 16 }, { chance, 1, 16 }, { note, 17, 32 }, { velocity, 32, 32 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.laneIndex) + " at " + juce::String (c.length));
        auto pattern = makeDefaultPattern();
        pattern.lanes[(size_t) c.laneIndex].len = c.length;
        handIn (pattern);
        ASSERT_EQ (view->visibleSteps(), c.visible);

        // Every lane's columns split its steps area evenly and are found again by stepAt.
        for (int laneIndex : { (int) steps, (int) reverb })
        {
            const auto area = view->stepsArea (laneIndex);
            EXPECT_FLOAT_EQ (view->stepBounds (laneIndex, c.visible - 1).getRight(), area.getRight());

            for (int s = 0; s < c.visible; ++s)
                EXPECT_EQ (view->stepAt (laneIndex, cell (laneIndex, s).x), s);

            EXPECT_EQ (view->stepAt (laneIndex, area.getX() - 0.5f), -1);
            EXPECT_EQ (view->stepAt (laneIndex, area.getRight()), -1);
        }
    }
}

TEST_F (SequencerViewTest, LanesStackBelowTheHeaderWithTheirColumnsLinedUp)
{
    const auto area = view->getLocalBounds().toFloat();

    for (const int columns : { 16, 32 })
    {
        auto pattern = makeDefaultPattern();
        pattern.lanes[note].len = columns;
        handIn (pattern);
        ASSERT_EQ (view->visibleSteps(), columns);

        for (int i = 0; i < laneCount; ++i)
        {
            SCOPED_TRACE (juce::String (laneInfo (i).id) + " in " + juce::String (columns) + " columns");
            const auto row = view->laneBounds (i);
            EXPECT_FALSE (row.isEmpty());
            EXPECT_TRUE (area.contains (row)) << row.toString();
            EXPECT_EQ (view->laneAt (row.getCentreY()), i);

            if (i > 0)
            {
                EXPECT_GE (row.getY(), view->laneBounds (i - 1).getBottom()) << "in lane order, apart";
            }

            // Left to right in its row: the length box, the dice, then the steps.
            const auto box = view->lengthBoxBounds (i), dice = view->diceButtonBounds (i), cells = view->stepsArea (i);
            for (const auto& part : { box, dice, cells })
                EXPECT_TRUE (row.contains (part)) << part.toString();
            EXPECT_LE (box.getRight(), dice.getX());
            EXPECT_LE (dice.getRight(), cells.getX());

            // Each column spans the same stretch in every lane, next to its neighbours.
            for (int s = 0; s < columns; ++s)
            {
                const auto cell = view->stepBounds (i, s);
                EXPECT_TRUE (cells.contains (cell)) << s;
                EXPECT_EQ (cell.getX(), view->stepBounds (0, s).getX()) << s;
                EXPECT_EQ (cell.getRight(), view->stepBounds (0, s).getRight()) << s;

                if (s > 0)
                {
                    EXPECT_GE (cell.getX(), view->stepBounds (i, s - 1).getRight()) << s;
                }
            }
        }
    }

    EXPECT_EQ (view->laneAt (view->laneBounds (0).getY() - 2.0f), -1);
    EXPECT_EQ (view->laneAt (view->laneBounds (laneCount - 1).getBottom() + 2.0f), -1);
}

TEST_F (SequencerViewTest, HeaderControlsSitApartAboveTheLanesAndEachEditsItsOwnParameter)
{
    // Children in order, each with the parameter it edits.
    const int parameters[] { ParameterIndex::seqOn, ParameterIndex::seqRate, ParameterIndex::swing,
                             ParameterIndex::rootNote, ParameterIndex::seqTrigger };
    const char* const texts[] { "GENERATE", "DICE ALL", "POLY LENGTHS", "DOUBLE", "CLEAR" };

    ASSERT_EQ (view->getNumChildComponents(), 10);

    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (i);
        auto* child = view->getChildComponent (i);
        const auto bounds = child->getBounds();
        EXPECT_FALSE (bounds.isEmpty());
        EXPECT_TRUE (view->getLocalBounds().contains (bounds)) << bounds.toString();
        EXPECT_LE ((float) bounds.getBottom(), view->laneBounds (0).getY()) << bounds.toString();

        for (int other = i + 1; other < 10; ++other)
            EXPECT_FALSE (bounds.intersects (view->getChildComponent (other)->getBounds())) << "overlaps " << other;

        if (i >= 5)
        {
            EXPECT_EQ (dynamic_cast<juce::TextButton&> (*child).getButtonText(), texts[i - 5]);
            continue;
        }

        // Each control moves its own parameter and no other.
        const auto parameter = parameters[i];
        const auto before = processor.getAllParameterValues();

        if (auto* toggle = dynamic_cast<Switch*> (child))
            toggle->mouseDown (mousekit::at (*toggle, 10, 10));
        else if (auto* stepper = dynamic_cast<Stepper*> (child))
            stepper->step (before[(size_t) parameter] >= getParameterSpec (parameter).maxValue ? -1 : 1);
        else
            dynamic_cast<juce::Button&> (*child->getChildComponent (1)).triggerClick();

        pumpMessages (5);
        const auto after = processor.getAllParameterValues();

        for (int p = 0; p < parameterCount; ++p)
            EXPECT_EQ (after[(size_t) p] != before[(size_t) p], p == parameter) << getParameterSpec (p).id;
    }
}

TEST_F (SequencerViewTest, StepsBeyondALanesLengthAreShadedButStillEditable)
{
    auto pattern = makeDefaultPattern();
    pattern.lanes[velocity].len = 6;
    pattern.lanes[note].len = 20; // 32 columns
    handIn (pattern);

    click ({ cell (velocity, 25).x, yFor (velocity, 127.0f) });
    click (cell (steps, 20));

    EXPECT_EQ (value (velocity, 25), 127.0f);
    EXPECT_EQ (value (steps, 20), 1.0f);
    EXPECT_EQ (lane (velocity).len, 6);
    EXPECT_EQ (lane (steps).len, 16);

    // A shaded cell is darker than the same cell inside the lane's length.
    const auto image = mousekit::paint (*view);
    EXPECT_LT (meanBrightness (image, view->stepBounds (reverb, 21)), meanBrightness (image, view->stepBounds (reverb, 5)) * 0.7f);
}

TEST_F (SequencerViewTest, DraggingAcrossARowPaintsEveryStepPassedWithNoGaps)
{
    // One drag event jumps from column 2 to 11, the next far beyond the right edge and below the lane.
    press (cell (steps, 2));
    dragTo (cell (steps, 11));
    EXPECT_EQ (lane (steps).v[12], 0.0f);
    dragTo ({ 1.0e6f, 1.0e6f });
    release ({ 1.0e6f, 1.0e6f });

    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (value (steps, s), s >= 2 ? 1.0f : 0.0f) << s;

    // A press on a lit gate paints off, leftwards too.
    press (cell (steps, 9));
    dragTo ({ -500.0f, cell (steps, 0).y });
    release ({ -500.0f, 0.0f });

    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (value (steps, s), s >= 10 ? 1.0f : 0.0f) << s;

    // A value lane paints the height under the pointer into each column it passes.
    press ({ cell (velocity, 1).x, yFor (velocity, 127.0f) });
    dragTo ({ cell (velocity, 7).x, yFor (velocity, 1.0f) });
    release ({ cell (velocity, 7).x, 0.0f });

    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (value (velocity, s), s >= 1 && s <= 7 ? 1.0f : 100.0f) << s;
}

TEST_F (SequencerViewTest, SendLanesSnapToUnityAndCutoffToNoOffset)
{
    const struct
    {
        int laneIndex;
        float pointedAt, expected;
    } cases[] { { delay, 95, 100 }, { delay, 93, 93 }, { reverb, 105, 100 }, { reverb, 107, 107 },
                { cutoff, 2, 0 },   { cutoff, -2, 0 }, { cutoff, 3, 3 },      { cutoff, -40, -40 },
                { chance, 97, 97 }, { velocity, 64, 64 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.laneIndex) + ": " + juce::String (c.pointedAt));
        click ({ cell (c.laneIndex, 4).x, yFor (c.laneIndex, c.pointedAt) });
        EXPECT_EQ (value (c.laneIndex, 4), c.expected);
    }
}

TEST_F (SequencerViewTest, LengthAndNoteLanesFollowVerticalDragsFromThePress)
{
    const struct
    {
        int laneIndex;
        float start;
        std::vector<float> upwards; // pixels above the press, one drag event each
        float expected;
    } cases[] {
        { length, 1.0f, { 20 }, 2.0f },           // two table entries per 20 pixels
        { length, 1.0f, { 9 }, 1.0f },            // not yet a whole entry
        { length, 1.0f, { 20, 30 }, 3.0f },       // measured from the press, not the last event
        { length, 1.0f, { -1000 }, 0.25f },
        { length, 1.0f, { 1.0e9f }, 16.0f },
        { note, 0.0f, { 12 }, 2.0f },             // a semitone per 6 pixels
        { note, 0.0f, { -5 }, 0.0f },
        { note, 3.0f, { -1000 }, -24.0f },
        { note, 3.0f, { 1.0e9f }, 24.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.laneIndex) + " from " + juce::String (c.start));
        auto pattern = makeDefaultPattern();
        setLaneStep (pattern, c.laneIndex, 5, c.start);
        handIn (pattern);

        const auto at = cell (c.laneIndex, 5);
        press (at);
        EXPECT_EQ (value (c.laneIndex, 5), c.start) << "a press alone changes nothing";

        for (auto up : c.upwards)
            dragTo ({ at.x, at.y - up });

        EXPECT_EQ (value (c.laneIndex, 5), c.expected);

        // Moving on to other columns carries the value along.
        dragTo ({ cell (c.laneIndex, 8).x, at.y });
        release ({ cell (c.laneIndex, 8).x, at.y });
        EXPECT_EQ (value (c.laneIndex, 7), c.expected);
        EXPECT_EQ (value (c.laneIndex, 8), c.expected);
        EXPECT_EQ (value (c.laneIndex, 9), laneInfo (c.laneIndex).defaultValue);
    }
}

TEST_F (SequencerViewTest, LengthBoxStepsByClickDragAndWheelWithinOneTo32)
{
    const struct
    {
        const char* what;
        int start;
        std::function<void (SequencerViewTest&, juce::Point<float> left, juce::Point<float> right)> act;
        int expected;
    } cases[] {
        { "left click", 16, [] (auto& t, auto l, auto) { t.click (l); }, 15 },
        { "right click", 16, [] (auto& t, auto, auto r) { t.click (r); }, 17 },
        { "left click at 1", 1, [] (auto& t, auto l, auto) { t.click (l); }, 1 },
        { "right click at 32", 32, [] (auto& t, auto, auto r) { t.click (r); }, 32 },
        { "2 pixels of wobble is a click", 8, [] (auto& t, auto, auto r) { t.press (r); t.dragTo (r.translated (0, -2)); t.release (r.translated (0, -2)); }, 9 },
        { "6 pixels up", 8, [] (auto& t, auto l, auto) { t.press (l); t.dragTo (l.translated (0, -6)); t.release (l.translated (0, -6)); }, 9 },
        { "13 pixels up", 8, [] (auto& t, auto l, auto) { t.press (l); t.dragTo (l.translated (0, -13)); t.release (l.translated (0, -13)); }, 10 },
        { "far up", 8, [] (auto& t, auto l, auto) { t.press (l); t.dragTo (l.translated (0, -1.0e9f)); t.release (l.translated (0, -1.0e9f)); }, 32 },
        { "far down", 8, [] (auto& t, auto l, auto) { t.press (l); t.dragTo (l.translated (0, 1.0e9f)); t.release (l.translated (0, 1.0e9f)); }, 1 },
        { "double click", 3, [] (auto& t, auto l, auto) { t.doubleClick (l); }, 16 },
        { "wheel up", 16, [] (auto& t, auto l, auto) { t.wheel (l, 0.1f); }, 17 },
        { "wheel down at 1", 1, [] (auto& t, auto l, auto) { t.wheel (l, -1.0e9f); }, 1 },
        { "wheel up at 32", 32, [] (auto& t, auto l, auto) { t.wheel (l, 1.0e9f); }, 32 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto pattern = makeDefaultPattern();
        pattern.lanes[cutoff].len = c.start;
        handIn (pattern);

        c.act (*this, lengthBoxPoint (cutoff, false), lengthBoxPoint (cutoff, true));
        EXPECT_EQ (lane (cutoff).len, c.expected);
        EXPECT_EQ (lane (delay).len, 16);
    }
}

TEST_F (SequencerViewTest, RightClickAndDoubleClickResetStepsToTheLaneDefault)
{
    auto pattern = makeDefaultPattern();
    setLane (pattern, steps, 16, 1.0f);
    setLane (pattern, length, 16, 4.0f);
    setLane (pattern, note, 16, 7.0f);
    setLane (pattern, velocity, 16, 30.0f);
    setLane (pattern, cutoff, 16, -12.0f);
    setLane (pattern, delay, 16, 10.0f);
    setLane (pattern, reverb, 16, 180.0f);
    setLane (pattern, chance, 16, 50.0f);
    handIn (pattern);

    for (int laneIndex = 0; laneIndex < laneCount; ++laneIndex)
    {
        SCOPED_TRACE (laneInfo (laneIndex).id);
        const auto before = value (laneIndex, 6);

        click (cell (laneIndex, 3), rightButton);
        EXPECT_EQ (value (laneIndex, 3), laneInfo (laneIndex).defaultValue);

        // A right press paints nothing further.
        press (cell (laneIndex, 4), rightButton);
        dragTo (cell (laneIndex, 5));
        release (cell (laneIndex, 5));
        EXPECT_EQ (value (laneIndex, 5), before);

        // A gate's double click is two toggles: as it was. Any other lane returns to its default.
        doubleClick ({ cell (laneIndex, 6).x, view->laneBounds (laneIndex).getY() + 3.0f });
        EXPECT_EQ (value (laneIndex, 6), laneIndex == steps ? before : laneInfo (laneIndex).defaultValue);
        EXPECT_EQ (value (laneIndex, 7), before);
    }
}

TEST_F (SequencerViewTest, WheelStepsEachLaneByItsOwnAmountWithinItsRange)
{
    const struct
    {
        int laneIndex;
        float start, delta, expected;
    } cases[] {
        { steps, 1, 1, 1 },           { steps, 0, -1, 0 },
        { length, 1, 1, 1.5f },       { length, 0.75f, -1.0e9f, 0.5f }, { length, 16, 1, 16 }, { length, 0.25f, -1, 0.25f },
        { note, 0, 0.01f, 1 },        { note, -24, -1, -24 },
        { velocity, 100, 1, 104 },    { velocity, 125, 1, 127 },        { velocity, 3, -1, 1 },
        { cutoff, 0, -1, -1 },        { cutoff, 48, 1, 48 },
        { delay, 100, 1, 105 },       { reverb, 200, 1, 200 },          { chance, 2, -1, 0 },
        { velocity, 100, 0, 100 },    { velocity, 100, nan, 100 },      { velocity, 100, -inf, 96 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (laneInfo (c.laneIndex).id) + " " + juce::String (c.start) + " by " + juce::String (c.delta));
        auto pattern = makeDefaultPattern();
        setLaneStep (pattern, c.laneIndex, 9, c.start);
        handIn (pattern);

        wheel (cell (c.laneIndex, 9), c.delta);
        EXPECT_EQ (value (c.laneIndex, 9), c.expected);
        EXPECT_EQ (value (c.laneIndex, 8), laneInfo (c.laneIndex).defaultValue);
    }
}

TEST_F (SequencerViewTest, DoubleRepeatsShortLanesAndIsEnabledOnlyWhileOneCanDouble)
{
    auto& doubleButton = dynamic_cast<juce::TextButton&> (*view->getChildComponent (8));
    ASSERT_EQ (doubleButton.getButtonText(), "DOUBLE");

    auto pattern = makeDefaultPattern();
    for (int s = 0; s < 12; ++s)
        setLaneStep (pattern, note, s, (float) s - 6.0f);
    pattern.lanes[note].len = 12;
    pattern.lanes[velocity].len = 20;
    handIn (pattern);
    EXPECT_TRUE (doubleButton.isEnabled());

    doubleButton.onClick();
    EXPECT_EQ (lane (note).len, 24);
    EXPECT_EQ (lane (velocity).len, 20);
    EXPECT_EQ (lane (steps).len, 32);

    for (int s = 0; s < 24; ++s)
        EXPECT_EQ (value (note, s), (float) (s % 12) - 6.0f) << s;

    // No lane of 16 or fewer left.
    EXPECT_FALSE (doubleButton.isEnabled());

    // A lane brought down to 16 by its length box, or a pattern from outside, enables it again.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FALSE (doubleButton.isEnabled());
        wheel (lengthBoxPoint (chance, false), -1.0f);
    }

    EXPECT_EQ (lane (chance).len, 16);
    EXPECT_TRUE (doubleButton.isEnabled());

    for (auto& l : pattern.lanes)
        l.len = 17;
    handIn (pattern);
    EXPECT_FALSE (doubleButton.isEnabled());
    pattern.lanes[reverb].len = 16;
    handIn (pattern);
    EXPECT_TRUE (doubleButton.isEnabled());

    // CLEAR too.
    for (auto& l : pattern.lanes)
        l.len = 32;
    handIn (pattern);
    EXPECT_FALSE (doubleButton.isEnabled());
    dynamic_cast<juce::TextButton&> (*view->getChildComponent (9)).onClick();
    EXPECT_TRUE (patternsEqual (processor.getPattern(), makeDefaultPattern()));
    EXPECT_TRUE (doubleButton.isEnabled());
}

TEST_F (SequencerViewTest, GenerateNeverRepeatsAStyleAndTurnsTheSequencerOnAtTheStylesRate)
{
    std::set<int> seen;
    int previous = view->getLastStyle();
    EXPECT_EQ (previous, -1);

    for (int i = 0; i < 120; ++i)
    {
        processor.setParameterValue (ParameterIndex::seqOn, 0.0f);
        processor.setParameterValue (ParameterIndex::seqRate, 0.0f);

        dynamic_cast<juce::TextButton&> (*view->getChildComponent (5)).onClick();
        const auto style = view->getLastStyle();
        ASSERT_NE (style, previous) << "GENERATE " << i;
        ASSERT_GE (style, 0);
        ASSERT_LT (style, 6);
        seen.insert (style);
        previous = style;

        EXPECT_EQ (processor.getParameterValue (ParameterIndex::seqOn), 1.0f);
        EXPECT_EQ (processor.getParameterValue (ParameterIndex::seqRate), style == 4 ? 4.0f : 2.0f); // Long Chords at 1/8
        EXPECT_TRUE (patternsEqual (processor.getPattern(), view->getWorkingPattern()));
        EXPECT_TRUE (isLegal (processor.getPattern()));
    }

    EXPECT_EQ (seen.size(), 6u);
}

TEST_F (SequencerViewTest, DiceChangesOnlyItsLaneAndKeepsLengthsWhilePolyLengthsChangesOnlyLengths)
{
    auto pattern = makeDefaultPattern();
    pattern.lanes[cutoff].len = 9;
    handIn (pattern);

    for (int laneIndex = 0; laneIndex < laneCount; ++laneIndex)
    {
        SCOPED_TRACE (laneInfo (laneIndex).id);
        const auto before = processor.getPattern();
        click (view->diceButtonBounds (laneIndex).getCentre());
        const auto after = processor.getPattern();

        for (int other = 0; other < laneCount; ++other)
        {
            EXPECT_EQ (after.lanes[(size_t) other].len, before.lanes[(size_t) other].len);
            const auto same = after.lanes[(size_t) other].v == before.lanes[(size_t) other].v;
            EXPECT_EQ (same, other != laneIndex) << other;
        }
    }

    const auto diced = processor.getPattern();
    dynamic_cast<juce::TextButton&> (*view->getChildComponent (7)).onClick();
    const auto lengths = processor.getPattern();

    EXPECT_FALSE (patternsEqual (lengths, diced));
    for (int i = 0; i < laneCount; ++i)
        EXPECT_EQ (lengths.lanes[(size_t) i].v, diced.lanes[(size_t) i].v);

    dynamic_cast<juce::TextButton&> (*view->getChildComponent (6)).onClick();
    EXPECT_FALSE (patternsEqual (processor.getPattern(), lengths));
    for (int i = 0; i < laneCount; ++i)
        EXPECT_EQ (processor.getPattern().lanes[(size_t) i].len, lengths.lanes[(size_t) i].len);
}

TEST_F (SequencerViewTest, MinorFlavourFollowsTheChordFamily)
{
    for (int chord = 0; chord < chordTypeCount; ++chord)
    {
        processor.setParameterValue (ParameterIndex::chord, (float) chord);
        const auto family = chordTypes()[(size_t) chord].family;
        EXPECT_EQ (view->isMinorFlavour(), family != ChordFamily::Major && family != ChordFamily::Dom) << chord;
    }
}

TEST_F (SequencerViewTest, PatternSetElsewhereReplacesTheShownOneAndEditsBuildOnIt)
{
    const auto preset = std::find_if (factoryPresets().begin(), factoryPresets().end(),
                                      [] (const PresetInfo& p) { return ! patternsEqual (p.pattern, makeDefaultPattern()); });
    ASSERT_NE (preset, factoryPresets().end());

    processor.applyPreset (*preset);
    pumpMessages (20);
    EXPECT_TRUE (patternsEqual (view->getWorkingPattern(), preset->pattern));

    const auto gate = preset->pattern.lanes[steps].v[1];
    click (cell (steps, 1));
    auto expected = preset->pattern;
    expected.lanes[steps].v[1] = gate > 0.5f ? 0.0f : 1.0f;
    EXPECT_TRUE (patternsEqual (processor.getPattern(), expected));
    EXPECT_TRUE (processor.isPresetModified());

    // A state restore reaches it the same way.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setPattern (makeDefaultPattern());
    processor.setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (20);
    EXPECT_TRUE (patternsEqual (view->getWorkingPattern(), expected));
}

TEST_F (SequencerViewTest, IllegalPatternsFromOutsideAreShownAndCommittedLegally)
{
    Pattern broken = makeDefaultPattern();
    broken.lanes[steps].len = 0;
    broken.lanes[length].len = 33;
    broken.lanes[note].len = -7;
    broken.lanes[velocity].len = std::numeric_limits<int32_t>::max();
    broken.lanes[velocity].v.fill (nan);
    broken.lanes[cutoff].v.fill (inf);
    broken.lanes[delay].v.fill (-1.0e9f);
    broken.lanes[reverb].v[3] = 1.0e9f;
    broken.lanes[length].v.fill (0.3f);
    broken.lanes[chance].v[0] = 50.5f;
    handIn (broken);

    EXPECT_TRUE (isLegal (view->getWorkingPattern()));
    EXPECT_EQ (view->visibleSteps(), 32);
    EXPECT_EQ (view->getWorkingPattern().lanes[steps].len, 1);
    EXPECT_EQ (view->getWorkingPattern().lanes[length].len, 32);
    mousekit::paint (*view);

    // The first edit hands the processor the legal form of everything, not just the edited step.
    click (cell (chance, 10));
    const auto sent = processor.getPattern();
    EXPECT_TRUE (isLegal (sent));
    EXPECT_EQ (sent.lanes[velocity].v[5], 100.0f);
    EXPECT_EQ (sent.lanes[cutoff].v[5], 0.0f);
    EXPECT_EQ (sent.lanes[delay].v[5], 0.0f);
    EXPECT_EQ (sent.lanes[reverb].v[3], 200.0f);
    EXPECT_EQ (sent.lanes[length].v[5], 0.25f);
    EXPECT_EQ (sent.lanes[chance].v[0], 51.0f);
    EXPECT_EQ (sent.lanes[note].len, 1);
    EXPECT_EQ (sent.lanes[velocity].len, 32);

    // Each button too.
    for (int button = 5; button < 10; ++button)
    {
        handIn (broken);
        dynamic_cast<juce::TextButton&> (*view->getChildComponent (button)).onClick();
        EXPECT_TRUE (isLegal (processor.getPattern())) << button;
    }
}

TEST_F (SequencerViewTest, PointerPositionsOutsideTheLanesChangeNothingAndDragsStayInRange)
{
    auto pattern = makeDefaultPattern();
    setLane (pattern, steps, 12, 1.0f);
    handIn (pattern);
    const auto before = processor.getPattern();

    // Around the lanes, in the gaps of a row and beyond the numbers a pointer can give.
    const auto first = view->laneBounds (0), last = view->laneBounds (laneCount - 1), row = view->laneBounds (velocity);
    const auto middle = first.getCentreX(), rowMiddle = row.getCentreY();
    const juce::Point<float> outside[] {
        { -1.0e9f, -1.0e9f }, { 1.0e9f, 1.0e9f }, { middle, -5.0f }, { middle, first.getY() - 2.0f },
        { middle, last.getBottom() + 3.0f }, { middle, 5000.0f }, { nan, nan }, { nan, rowMiddle }, { middle, nan },
        { inf, rowMiddle }, { -inf, rowMiddle },
        { (row.getX() + view->lengthBoxBounds (velocity).getX()) / 2.0f, rowMiddle },           // the lane's name
        { row.getRight() + 1.0f, rowMiddle },                                                   // right of the steps
        { (view->diceButtonBounds (steps).getRight() + view->stepsArea (steps).getX()) / 2.0f,  // dice to steps
          first.getCentreY() }
    };

    for (const auto& p : outside)
    {
        SCOPED_TRACE (p.toString());
        press (p);
        dragTo (p + juce::Point<float> (300, -300));
        release (p);
        click (p, rightButton);
        doubleClick (p);

        for (auto delta : { 0.0f, nan, 1.0e9f, -1.0e9f, inf })
            wheel (p, delta);

        EXPECT_TRUE (patternsEqual (processor.getPattern(), before));
    }

    // Drags that start on a step and wander anywhere keep every value inside the lane.
    for (int laneIndex = 0; laneIndex < laneCount; ++laneIndex)
    {
        SCOPED_TRACE (laneInfo (laneIndex).id);
        press (cell (laneIndex, 3));

        for (const auto& p : outside)
            dragTo (p);

        release ({ nan, nan });
        EXPECT_TRUE (isLegal (processor.getPattern()));
    }
}

TEST_F (SequencerViewTest, PlayheadsFollowTheLaneStepsAndVanishWhenTheSequencerStops)
{
    auto pattern = makeDefaultPattern();
    pattern.lanes[note].len = 5;
    handIn (pattern);

    // The top edge of a playhead's outline (most of a pixel row), where nothing else is that bright.
    const auto outlineTop = [&] (int laneIndex, int step) {
        const auto r = view->stepBounds (laneIndex, step);
        return juce::Point<int> ((int) r.getCentreX(), (int) std::floor (r.getY() + 1.0f));
    };

    const auto brightness = [&] (juce::Point<int> at) {
        return mousekit::paint (*view).getPixelAt (at.x, at.y).getBrightness();
    };

    EXPECT_LT (brightness (outlineTop (steps, 7)), 0.5f);

    processor.feedback.playheads.update ([] (PlayheadFeedback& p)
    {
        p.laneSteps[steps] = 7;
        p.laneSteps[note] = 2;
        p.stepCount = 7;
        p.running = true;
    });
    view->refresh();
    EXPECT_GT (brightness (outlineTop (steps, 7)), 0.7f);
    EXPECT_GT (brightness (outlineTop (note, 2)), 0.6f);
    EXPECT_LT (brightness (outlineTop (note, 7)), 0.5f);

    // The steps move only when the counter does.
    processor.feedback.playheads.update ([] (PlayheadFeedback& p) { p.laneSteps[steps] = 8; });
    view->refresh();
    EXPECT_GT (brightness (outlineTop (steps, 7)), 0.7f);
    processor.feedback.playheads.update ([] (PlayheadFeedback& p) { p.stepCount = 8; });
    view->refresh();
    EXPECT_LT (brightness (outlineTop (steps, 7)), 0.5f);
    EXPECT_GT (brightness (outlineTop (steps, 8)), 0.7f);

    processor.feedback.playheads.update ([] (PlayheadFeedback& p) { p.running = false; });
    view->refresh();
    EXPECT_LT (brightness (outlineTop (steps, 8)), 0.5f);
    EXPECT_LT (brightness (outlineTop (note, 2)), 0.5f);
}

TEST_F (SequencerViewTest, RepaintingOnlyThePlayheadsOldAndNewCellsGivesTheFullPicture)
{
    auto pattern = makeDefaultPattern();
    setLane (pattern, steps, 16, 1.0f);
    pattern.lanes[note].len = 5;
    pattern.lanes[delay].len = 20; // 32 columns
    setLane (pattern, length, 12, 3.0f);
    handIn (pattern);

    const auto moveTo = [&] (bool running, std::array<int, laneCount> positions) {
        processor.feedback.playheads.update ([&] (PlayheadFeedback& p)
        {
            p.laneSteps = positions;
            p.running = running;
            ++p.stepCount;
        });
        view->refresh();
    };

    const struct
    {
        bool running;
        std::array<int, laneCount> from, to;
    } moves[] { { true, { 3, 3, 3, 3, 3, 3, 3, 3 }, { 4, 4, 4, 4, 4, 4, 4, 4 } },
                { true, { 15, 11, 4, 15, 15, 19, 15, 15 }, { 16, 0, 0, 16, 16, 0, 16, 16 } },
                { false, { 7, 7, 2, 7, 7, 7, 7, 7 }, { 7, 7, 2, 7, 7, 7, 7, 7 } } };

    for (const auto& move : moves)
    {
        moveTo (true, move.from);
        auto partial = mousekit::paint (*view);
        moveTo (move.running, move.to);
        const auto full = mousekit::paint (*view);

        juce::RectangleList<int> dirty;
        for (int i = 0; i < laneCount; ++i)
        {
            dirty.add (view->playheadArea (i, move.from[(size_t) i]));
            dirty.add (view->playheadArea (i, move.to[(size_t) i]));
        }

        {
            juce::Graphics g (partial);
            g.reduceClipRegion (dirty);
            view->paintEntireComponent (g, false);
        }

        // A clip of many rectangles blends edge pixels a level or two differently; a missed
        // glow or cell would differ by far more.
        const auto apart = [] (juce::Colour a, juce::Colour b) {
            return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                               std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
        };

        int differing = 0;
        for (int y = 0; y < full.getHeight(); ++y)
            for (int x = 0; x < full.getWidth(); ++x)
                differing += apart (full.getPixelAt (x, y), partial.getPixelAt (x, y)) > 3 ? 1 : 0;

        EXPECT_EQ (differing, 0) << "running " << move.running;
    }
}

TEST_F (SequencerViewTest, StaticLayerIsRedrawnOnlyWhenScaleColumnsOrSkinChange)
{
    mousekit::paint (*view);
    EXPECT_FALSE (view->staticLayerIsStale (1.0f));
    EXPECT_TRUE (view->staticLayerIsStale (1.6f));

    // Edits and playheads leave it alone.
    click (cell (steps, 3));
    processor.feedback.playheads.update ([] (PlayheadFeedback& p)
    {
        p.running = true;
        p.stepCount = 3;
    });
    view->refresh();
    EXPECT_FALSE (view->staticLayerIsStale (1.0f));

    click (lengthBoxPoint (reverb, true));
    EXPECT_TRUE (view->staticLayerIsStale (1.0f)) << "17 steps: 32 columns";
    mousekit::paint (*view);
    EXPECT_FALSE (view->staticLayerIsStale (1.0f));

    theme::setSkin (theme::skinIndex ("PETROL"));
    EXPECT_TRUE (view->staticLayerIsStale (1.0f));
    mousekit::paint (*view);
    EXPECT_FALSE (view->staticLayerIsStale (1.0f));

    view->setSize (1000, 266);
    EXPECT_TRUE (view->staticLayerIsStale (1.0f));
}

TEST (SequencerViewOnThePanel, ComesBetweenTheChordDisplayAndTheMeterAndCoversNoOtherControl)
{
    switchOffAutomaticUpdateCheck();
    PlinkwellProcessor processor;
    MainPanel panel (processor);
    panel.setBounds (0, 0, 1400, 900);

    int display = -1, sequencer = -1, meter = -1;

    for (int i = 0; i < panel.getNumChildComponents(); ++i)
    {
        auto* child = panel.getChildComponent (i);
        display = dynamic_cast<ChordDisplay*> (child) != nullptr ? i : display;
        meter = dynamic_cast<Meter*> (child) != nullptr ? i : meter;

        if (dynamic_cast<SequencerView*> (child) != nullptr)
        {
            sequencer = i;
            EXPECT_TRUE (child->isVisible());
        }
    }

    ASSERT_GE (display, 0);
    EXPECT_EQ (sequencer, display + 1);
    EXPECT_EQ (meter, sequencer + 1);

    // Inside the panel, below the chord display, and clear of every other control in sight.
    const auto bounds = panel.getChildComponent (sequencer)->getBounds();
    EXPECT_TRUE (panel.getLocalBounds().contains (bounds)) << bounds.toString();
    EXPECT_GE (bounds.getY(), panel.getChildComponent (display)->getBottom());

    for (auto* child : panel.getChildren())
    {
        if (child != panel.getChildComponent (sequencer) && child->isVisible())
        {
            EXPECT_FALSE (bounds.intersects (child->getBounds())) << child->getBounds().toString();
        }
    }
    theme::setSkin (0);
}

/** Draws a pattern with the mouse, then plays it: the chords come at the steps drawn, with the
    notes, velocities and loop length drawn. */
TEST (SequencerViewPlayback, TheProcessorPlaysWhatWasDrawn)
{
    ProcessorRig rig;
    rig.set (ParameterIndex::human, 0.0f);
    rig.set (ParameterIndex::strum, 0.0f);
    SequencerView view (rig.processor);
    view.setBounds (14, 398, 1372, 266);

    const auto centre = [&] (int laneIndex, int step) { return view.stepBounds (laneIndex, step).getCentre(); };
    const auto clickAt = [&] (juce::Point<float> p, juce::ModifierKeys modifiers) {
        view.mouseDown (mouseEvent (view, p, p, modifiers));
        view.mouseUp (mouseEvent (view, p, p, {}));
    };

    dynamic_cast<juce::TextButton&> (*view.getChildComponent (9)).onClick(); // CLEAR

    // Gates at 0, 3 and 6; step 3 a fifth up by a 42-pixel drag; step 6 softer by the wheel.
    for (int s : { 0, 3, 6 })
        clickAt (centre (steps, s), leftButton);

    const auto noteCell = centre (note, 3);
    view.mouseDown (mouseEvent (view, noteCell, noteCell, leftButton));
    view.mouseDrag (mouseEvent (view, noteCell.translated (0, -42), noteCell, leftButton));
    view.mouseUp (mouseEvent (view, noteCell.translated (0, -42), noteCell, {}));

    for (int i = 0; i < 10; ++i)
        view.mouseWheelMove (mouseEvent (view, centre (velocity, 6), centre (velocity, 6), {}), wheelOf (-1.0f));

    // The steps lane down to 8 steps: eight clicks on the left half of its length box.
    const auto box = view.lengthBoxBounds (steps);
    for (int i = 0; i < 8; ++i)
        clickAt ({ box.getX() + 8.0f, box.getCentreY() }, leftButton);

    ASSERT_EQ (rig.processor.getPattern().lanes[steps].len, 8);
    ASSERT_EQ (rig.processor.getPattern().lanes[note].v[3], 7.0f);
    ASSERT_EQ (rig.processor.getPattern().lanes[velocity].v[6], 60.0f);

    rig.set (ParameterIndex::seqOn, 1.0f);
    rig.set (ParameterIndex::seqRate, 2.0f); // 1/16: 6000 samples per step at 120 BPM and 48 kHz
    std::map<long, std::vector<int>> chords;
    std::map<long, int> velocities;

    for (int b = 0; b < 290; ++b)
    {
        const auto events = rig.render (b == 0 ? std::vector<std::pair<int, juce::MidiMessage>> { { 0, ProcessorRig::on (60) } }
                                               : std::vector<std::pair<int, juce::MidiMessage>> {});
        for (const auto& e : events)
        {
            if (! e.message.isNoteOn())
                continue;

            const auto time = (long) e.blockIndex * rig.blockSize + e.sample;
            chords[time].push_back (e.message.getNoteNumber());
            velocities[time] = e.message.getVelocity();
        }
    }

    const auto voiced = [&] (int root) {
        const auto v = [&] (int index) { return juce::roundToInt (rig.processor.getParameterValue (index)); };
        const auto notes = voiceChord (root, v (ParameterIndex::chord), v (ParameterIndex::voicing), v (ParameterIndex::inversion),
                                       v (ParameterIndex::octave), v (ParameterIndex::lowRoot));
        return std::vector<int> (notes.notes.begin(), notes.notes.begin() + notes.count);
    };

    // Steps 0, 3 and 6 of each 8-step loop: 290 blocks of 512 samples hold three loops and a bit.
    // The note lane keeps its 16 steps, so the fifth comes back every other loop.
    const std::map<long, std::vector<int>> expected {
        { 0, voiced (60) },     { 18000, voiced (67) },  { 36000, voiced (60) },
        { 48000, voiced (60) }, { 66000, voiced (60) },  { 84000, voiced (60) },
        { 96000, voiced (60) }, { 114000, voiced (67) }, { 132000, voiced (60) },
        { 144000, voiced (60) },
    };

    for (auto& [time, notes] : chords)
        std::sort (notes.begin(), notes.end());

    EXPECT_EQ (chords, expected);
    EXPECT_LT (velocities[36000], velocities[0]);
    EXPECT_EQ (velocities[18000], velocities[0]);
}
} // namespace
