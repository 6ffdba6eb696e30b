#include "editor/widgets/Knob.h"
#include "editor/widgets/Meter.h"
#include "editor/look/Palette.h"
#include "editor/widgets/Segmented.h"
#include "editor/widgets/Stepper.h"
#include "editor/widgets/Switch.h"
#include "engine/PlinkwellProcessor.h"
#include "kits/GestureLog.h"
#include "kits/MouseEventKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using namespace ParameterIndex;
namespace palette = theme::palette;

/** A processor at the table's defaults whose host traffic for one parameter is logged. */
class WidgetTest : public ::testing::Test
{
protected:
    WidgetTest()
    {
        processor.setAllParameterValues (defaultParameterValues());
    }

    /** Sets a value as a preset would, then starts logging that parameter afresh. */
    void start (int index, float value)
    {
        processor.setParameterValue (index, value);
        watch (index);
    }

    void watch (int index)
    {
        log.watch (&parameter (index));
    }

    juce::RangedAudioParameter& parameter (int index) { return findParameter (processor.valueTreeState, index); }

    float value (int index) const { return processor.getParameterValue (index); }

    PlinkwellProcessor processor;
    GestureLog log;
};

const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto altLeftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

/** A press at down, drags through each y at the same x, and a release at the last point. */
void pressDragRelease (juce::Component& target, juce::Point<float> down, const std::vector<float>& dragYs,
                       juce::ModifierKeys modifiers = leftButton)
{
    target.mouseDown (mousekit::event (target, down, down, modifiers));
    auto last = down;

    for (auto y : dragYs)
    {
        last = { down.x, y };
        target.mouseDrag (mousekit::event (target, last, down, modifiers));
    }

    target.mouseUp (mousekit::event (target, last, down, modifiers.withoutMouseButtons()));
}

void click (juce::Component& target, juce::Point<float> at, juce::ModifierKeys modifiers = leftButton)
{
    pressDragRelease (target, at, {}, modifiers);
}

juce::MouseWheelDetails wheel (float deltaY, bool smooth, bool reversed)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    details.isSmooth = smooth;
    details.isReversed = reversed;
    return details;
}

/** A stepper that notes when its menu would open, since the tests have no display to show it on. */
class MenuSpyStepper : public Stepper
{
public:
    using Stepper::Stepper;
    void showChoiceMenu() override { ++menusOpened; }
    int menusOpened = 0;
};

constexpr int stepperWidth = 90; // thirds at 30 and 60, halves at 45
constexpr int stepperHeight = 40;

juce::Slider& sliderOf (Knob& knob)
{
    auto* slider = dynamic_cast<juce::Slider*> (knob.getChildComponent (0));
    EXPECT_NE (slider, nullptr);
    return *slider;
}

//==============================================================================
TEST_F (WidgetTest, StepperClickStepsByHalfOrThirdAndOpensTheMenuOnlyInAChoiceMiddle)
{
    struct Case
    {
        int index;
        float start;
        float x;
        float expected;
        bool menu;
    };

    const Case cases[] = {
        { spaceMode, 1.0f, 10.0f, 0.0f, false },  // choice: left third steps down
        { spaceMode, 1.0f, 29.0f, 0.0f, false },
        { spaceMode, 1.0f, 30.0f, 1.0f, true },   // middle third opens the menu
        { spaceMode, 1.0f, 59.0f, 1.0f, true },
        { spaceMode, 1.0f, 60.0f, 2.0f, false },  // right third steps up
        { spaceMode, 1.0f, 88.0f, 2.0f, false },
        { octave, 0.0f, 44.0f, -1.0f, false },    // int: left half down, right half up, no menu
        { octave, 0.0f, 45.0f, 1.0f, false },
        { octave, 0.0f, 30.0f, -1.0f, false },
        { strum, 60.0f, 10.0f, 54.0f, false },    // float: a twentieth of 0..120 ms
        { strum, 60.0f, 50.0f, 66.0f, false },
        { seqOn, 0.0f, 60.0f, 1.0f, false },      // bool: right half switches on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (getParameterSpec (c.index).id) + " x " + juce::String (c.x));
        start (c.index, c.start);
        MenuSpyStepper stepper (parameter (c.index), palette::gold, {}, true);
        stepper.setSize (stepperWidth, stepperHeight);

        click (stepper, { c.x, 25.0f });

        EXPECT_FLOAT_EQ (value (c.index), c.expected);
        EXPECT_EQ (stepper.menusOpened, c.menu ? 1 : 0);
        EXPECT_EQ (log.begins, c.menu ? 0 : 1);
        EXPECT_EQ (log.ends, log.begins);
    }
}

TEST_F (WidgetTest, StepperDragsMoveByRangeOrByEightPixelsAndShortOnesActAsClicks)
{
    struct Case
    {
        const char* what;
        int index;
        float start;
        float x;
        std::vector<float> dragYs; // the press is at y = 20
        float expected;
        int gestures;
        bool menu;
    };

    const Case cases[] = {
        { "float drag: whole range in 200 px", strum, 0.0f, 80.0f, { 15.0f, -30.0f, -80.0f }, 60.0f, 1, false },
        { "float drag down", strum, 60.0f, 80.0f, { 70.0f }, 30.0f, 1, false },
        { "4 px is still a click", strum, 0.0f, 80.0f, { 22.0f, 24.0f }, 6.0f, 1, false },
        { "drag stuck at the end, then a click", strum, 0.0f, 80.0f, { 40.0f }, 6.0f, 2, false },
        { "int drag under 8 px is a click", inversion, 2.0f, 80.0f, { 14.0f }, 3.0f, 2, false },
        { "int drag: a unit per 8 px", inversion, 2.0f, 10.0f, { 10.0f, 4.0f }, 4.0f, 1, false },
        { "int drag clamps at the top", inversion, 2.0f, 10.0f, { -60.0f }, 4.0f, 1, false },
        { "choice middle, short drag opens the menu", spaceMode, 1.0f, 45.0f, { 24.0f }, 1.0f, 0, true },
        { "choice drag up never opens the menu", spaceMode, 1.0f, 45.0f, { 4.0f }, 3.0f, 1, false },
        { "choice drag down", spaceMode, 1.0f, 45.0f, { 28.0f }, 0.0f, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        start (c.index, c.start);
        MenuSpyStepper stepper (parameter (c.index), palette::gold, {}, false);
        stepper.setSize (stepperWidth, stepperHeight);

        pressDragRelease (stepper, { c.x, 20.0f }, c.dragYs);

        EXPECT_FLOAT_EQ (value (c.index), c.expected);
        EXPECT_EQ (log.begins, c.gestures);
        EXPECT_EQ (log.ends, log.begins);
        EXPECT_EQ (stepper.menusOpened, c.menu ? 1 : 0);
    }
}

TEST_F (WidgetTest, StepperAtEitherEndSendsNothing)
{
    struct Case
    {
        int index;
        float start;
        float x;
    };

    const Case cases[] = {
        { octave, 2.0f, 80.0f },
        { octave, -2.0f, 10.0f },
        { strum, 120.0f, 80.0f },
        { spaceMode, 5.0f, 80.0f },
        { spaceMode, 0.0f, 10.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (getParameterSpec (c.index).id) + " at " + juce::String (c.start));
        start (c.index, c.start);
        MenuSpyStepper stepper (parameter (c.index), palette::gold, {}, true);
        stepper.setSize (stepperWidth, stepperHeight);

        click (stepper, { c.x, 25.0f });
        stepper.step (c.x < 45.0f ? -1 : 1);

        EXPECT_FLOAT_EQ (value (c.index), c.start);
        EXPECT_EQ (log.begins, 0);
        EXPECT_EQ (log.changes, 0);
    }
}

TEST_F (WidgetTest, StepperAltClickSetsTheDefaultWithoutOpeningTheMenu)
{
    struct Case
    {
        int index;
        float start;
    };

    const Case cases[] = { { octave, 2.0f }, { strum, 60.0f }, { spaceMode, 4.0f }, { seqOn, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (getParameterSpec (c.index).id);
        start (c.index, c.start);
        MenuSpyStepper stepper (parameter (c.index), palette::gold, {}, true);
        stepper.setSize (stepperWidth, stepperHeight);

        click (stepper, { 45.0f, 25.0f }, altLeftButton);

        EXPECT_FLOAT_EQ (value (c.index), getParameterSpec (c.index).defaultValue);
        EXPECT_EQ (stepper.menusOpened, 0);
        EXPECT_EQ (log.begins, 1);
        EXPECT_EQ (log.ends, 1);

        // Already at the default: nothing more goes to the host.
        click (stepper, { 45.0f, 25.0f }, altLeftButton);
        EXPECT_EQ (log.begins, 1);
    }
}

TEST_F (WidgetTest, StepperWheelStepsPerNotchOrPerAccumulatedTrackpadTravel)
{
    struct Case
    {
        const char* what;
        bool smooth;
        bool reversed;
        std::vector<float> deltas;
        int steps;
    };

    const Case cases[] = {
        { "trackpad: a step per 0.06, the remainder dropped", true, false, { 0.05f, 0.05f, 0.05f, 0.05f }, 2 },
        { "trackpad: small deltas add up", true, false, std::vector<float> (10, 0.025f), 3 },
        { "trackpad downwards", true, false, { -0.05f, -0.05f }, -1 },
        { "trackpad reversed", true, true, { 0.05f, 0.05f }, -1 },
        { "trackpad back and forth cancels", true, false, { 0.04f, -0.04f, 0.04f, -0.04f }, 0 },
        { "mouse wheel: every notch steps", false, false, { 0.01f, 0.01f, 0.01f }, 3 },
        { "mouse wheel reversed", false, true, { 0.2f }, -1 },
        { "mouse wheel without movement", false, false, { 0.0f, 0.0f }, 0 },
    };

    const auto rootDefault = getParameterSpec (rootNote).defaultValue;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        start (rootNote, rootDefault);
        Stepper stepper (parameter (rootNote), palette::gold, {}, false);
        stepper.setSize (stepperWidth, stepperHeight);

        for (auto delta : c.deltas)
            stepper.mouseWheelMove (mousekit::event (stepper, { 45.0f, 20.0f }, { 45.0f, 20.0f }, {}, 0),
                                    wheel (delta, c.smooth, c.reversed));

        EXPECT_FLOAT_EQ (value (rootNote), rootDefault + (float) c.steps);
        EXPECT_EQ (log.begins, std::abs (c.steps));
        EXPECT_EQ (log.ends, log.begins);
    }
}

TEST_F (WidgetTest, StepperChoiceMenuListsTheChoicesAndTicksTheCurrentOne)
{
    start (spaceMode, 3.0f);
    Stepper stepper (parameter (spaceMode), palette::teal, {}, true);

    const juce::StringArray expected { "PLATE", "HALL", "CLOUD", "BLOOM", "SHIMMER", "ABYSS" };
    auto menu = stepper.makeChoiceMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    int i = 0;

    while (items.next())
    {
        const auto& item = items.getItem();
        SCOPED_TRACE (i);
        ASSERT_LT (i, expected.size());
        EXPECT_EQ (item.itemID, i + 1);
        EXPECT_EQ (item.text, expected[i]);
        EXPECT_TRUE (item.isEnabled);
        EXPECT_EQ (item.isTicked, i == 3);
        ++i;
    }

    EXPECT_EQ (i, expected.size());
}

TEST_F (WidgetTest, StepperChoiceMenuResultSetsTheChoiceOnlyWhileTheStepperLives)
{
    start (spaceMode, 1.0f);
    auto stepper = std::make_unique<Stepper> (parameter (spaceMode), palette::teal, juce::String(), true);
    auto callback = stepper->makeChoiceMenuCallback();

    callback (0); // dismissed
    EXPECT_FLOAT_EQ (value (spaceMode), 1.0f);
    EXPECT_EQ (log.begins, 0);

    callback (5);
    EXPECT_FLOAT_EQ (value (spaceMode), 4.0f);
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);

    auto survivor = stepper->makeChoiceMenuCallback();
    stepper.reset();
    survivor (2);

    EXPECT_FLOAT_EQ (value (spaceMode), 4.0f);
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.changes, 1);
}

//==============================================================================
TEST_F (WidgetTest, KnobIsBipolarOnlyWhenItsRangeSpansZero)
{
    struct Case
    {
        int index;
        bool bipolar;
    };

    // The volume arc starts at -12 dB mid-travel, the filter envelope's at 0 %.
    const Case cases[] = { { volume, true }, { envAmount, true }, { cutoff, false }, { strum, false }, { drive, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (getParameterSpec (c.index).id);
        Knob knob (parameter (c.index), palette::orange, {});
        EXPECT_EQ ((bool) sliderOf (knob).getProperties()["bipolar"], c.bipolar);
    }
}

TEST_F (WidgetTest, KnobDoubleClickAndAltClickReturnToTheDefaultAsOneGesture)
{
    struct Case
    {
        const char* what;
        int index;
        float start;
        bool doubleClick;
    };

    const Case cases[] = {
        { "alt-click volume", volume, -20.0f, false },
        { "double click volume", volume, 6.5f, true },
        { "alt-click cutoff", cutoff, 5000.0f, false },
        { "double click envelope", envAmount, -80.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        start (c.index, c.start);
        Knob knob (parameter (c.index), palette::orange, {});
        knob.setSize (68, 78);
        auto& slider = sliderOf (knob);
        const juce::Point<float> centre { 25.0f, 25.0f };

        if (c.doubleClick)
            slider.mouseDoubleClick (mousekit::event (slider, centre, centre, leftButton, 2));
        else
            slider.mouseDown (mousekit::event (slider, centre, centre, altLeftButton));

        EXPECT_FLOAT_EQ (value (c.index), getParameterSpec (c.index).defaultValue);
        EXPECT_EQ (log.begins, 1);
        EXPECT_EQ (log.ends, 1);
    }
}

TEST_F (WidgetTest, KnobDragCoversTheRangeIn180PixelsAsOneGesture)
{
    start (drive, 20.0f);
    Knob knob (parameter (drive), palette::orange, {});
    knob.setSize (68, 78);
    auto& slider = sliderOf (knob);
    const juce::Point<float> down { 25.0f, 25.0f };

    slider.mouseDown (mousekit::event (slider, down, down, leftButton));
    for (auto y : { 5.0f, -30.0f, -65.0f })
        slider.mouseDrag (mousekit::event (slider, { down.x, y }, down, leftButton));
    slider.mouseUp (mousekit::event (slider, { down.x, -65.0f }, down));

    EXPECT_NEAR (value (drive), 70.0f, 0.5f); // 90 px is half of 0..100 %
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
    EXPECT_GE (log.changes, 2);
}

TEST_F (WidgetTest, KnobFollowsTheParameter)
{
    Knob knob (parameter (volume), palette::orange, {});
    processor.setParameterValue (volume, -7.5f);
    EXPECT_DOUBLE_EQ (sliderOf (knob).getValue(), -7.5);
}

TEST_F (WidgetTest, KnobSliderIsTheSquareAboveTheReadout)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> slider;
    };

    const Case cases[] = {
        { 68, 78, { 9, 0, 50, 50 } },   // the main panel's knobs
        { 30, 100, { 0, 21, 30, 30 } }, // narrow: the width limits, centred vertically
        { 40, 20, { 20, 0, 0, 0 } },    // no room left above a 20 px readout
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        Knob knob (parameter (drive), palette::orange, {});
        knob.setSize (c.width, c.height);
        EXPECT_EQ (sliderOf (knob).getBounds(), c.slider);
    }
}

//==============================================================================
TEST_F (WidgetTest, SwitchTogglesAsOneGesturePerClick)
{
    start (fat, 0.0f);
    Switch toggle (parameter (fat), "FAT", palette::gold);
    toggle.setSize (80, 26);

    click (toggle, { 40.0f, 13.0f });
    EXPECT_FLOAT_EQ (value (fat), 1.0f);
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);

    click (toggle, { 40.0f, 13.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_FLOAT_EQ (value (fat), 0.0f);
    EXPECT_EQ (log.begins, 2);
    EXPECT_EQ (log.ends, 2);
}

TEST_F (WidgetTest, SwitchFollowsAutomationAndAgreesWithTheEngine)
{
    struct Case
    {
        float automated; // normalised, as a host sends it
        float afterClick;
    };

    // JUCE snaps a bool's normalised value to its nearest end, halves upwards, before the
    // attachment or the engine sees it: 0.5 plays as on, so the switch shows on too.
    const Case cases[] = { { 0.49f, 1.0f }, { 0.5f, 0.0f }, { 0.51f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.automated);
        start (seqOn, 0.0f);
        Switch toggle (parameter (seqOn), "SEQ ON", palette::teal);
        toggle.setSize (80, 26);
        auto& seqOnParameter = parameter (seqOn);

        seqOnParameter.setValueNotifyingHost (c.automated);
        const auto engineHeardOn = value (seqOn) > 0.5f;
        click (toggle, { 40.0f, 13.0f });

        EXPECT_FLOAT_EQ (seqOnParameter.getValue(), c.afterClick);
        EXPECT_EQ (c.afterClick == 0.0f, engineHeardOn);
    }
}

//==============================================================================
std::vector<juce::TextButton*> buttonsOf (Segmented& segmented)
{
    std::vector<juce::TextButton*> buttons;

    for (auto* child : segmented.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);

    return buttons;
}

std::vector<int> litButtons (Segmented& segmented)
{
    std::vector<int> lit;
    const auto buttons = buttonsOf (segmented);

    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->getToggleState())
            lit.push_back ((int) i);

    return lit;
}

TEST_F (WidgetTest, SegmentedHasOneAccentedKeycapPerChoice)
{
    Segmented segmented (parameter (filterType), palette::teal, false);
    const auto buttons = buttonsOf (segmented);
    const juce::StringArray expected { "LP 24", "LP 12", "BAND", "HIGH" };

    ASSERT_EQ ((int) buttons.size(), expected.size());

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (buttons[i]->getButtonText(), expected[(int) i]);
        EXPECT_EQ ((juce::uint32) (int) buttons[i]->getProperties()["accent"], palette::teal.getARGB());
        EXPECT_FALSE (buttons[i]->getClickingTogglesState());
    }
}

TEST_F (WidgetTest, SegmentedLitKeycapFollowsPresetsAutomationAndClicks)
{
    start (spaceMode, 1.0f);
    Segmented segmented (parameter (spaceMode), palette::teal, true);
    segmented.setSize (60, 200);
    EXPECT_EQ (litButtons (segmented), std::vector<int> { 1 });

    processor.setParameterValue (spaceMode, 4.0f); // as a preset load does
    EXPECT_EQ (litButtons (segmented), std::vector<int> { 4 });

    parameter (spaceMode).setValueNotifyingHost (0.0f); // host automation
    EXPECT_EQ (litButtons (segmented), std::vector<int> { 0 });

    watch (spaceMode);
    auto* third = buttonsOf (segmented)[2];
    click (*third, { 10.0f, 10.0f });
    EXPECT_FLOAT_EQ (value (spaceMode), 2.0f);
    EXPECT_EQ (litButtons (segmented), std::vector<int> { 2 });
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);

    // The lit keycap again: nothing reaches the host and it stays lit.
    click (*third, { 10.0f, 10.0f });
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.changes, 1);
    EXPECT_EQ (litButtons (segmented), std::vector<int> { 2 });
}

TEST_F (WidgetTest, SegmentedSharesItsLengthBetweenKeycapsWithThreePixelGaps)
{
    struct Case
    {
        int index;
        bool vertical;
        int width, height;
        std::vector<juce::Rectangle<int>> bounds;
    };

    const Case cases[] = {
        { filterType, false, 200, 24, { { 0, 0, 48, 24 }, { 51, 0, 48, 24 }, { 102, 0, 48, 24 }, { 152, 0, 48, 24 } } },
        { playMode, true, 50, 60, { { 0, 0, 50, 18 }, { 0, 21, 50, 18 }, { 0, 42, 50, 18 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (getParameterSpec (c.index).id);
        Segmented segmented (parameter (c.index), palette::gold, c.vertical);
        segmented.setSize (c.width, c.height);
        const auto buttons = buttonsOf (segmented);
        ASSERT_EQ (buttons.size(), c.bounds.size());

        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ (buttons[i]->getBounds(), c.bounds[i]) << "button " << i;
    }
}

//==============================================================================
constexpr int meterWidth = 246; // 24 segments of 10 px after the 3 px margins
constexpr int meterHeight = 12;

/** Segments whose centre shows their full colour, read back from a painted picture. */
std::vector<int> paintedLitSegments (Meter& meter)
{
    const auto image = mousekit::paint (meter);
    std::vector<int> lit;

    for (int i = 0; i < 24; ++i)
    {
        const auto colour = i >= 22 ? palette::meterHot : i >= 18 ? palette::gold : palette::teal;
        const auto pixel = image.getPixelAt (juce::roundToInt (3.6f + 10.0f * (float) i + 4.4f), meterHeight / 2);

        if (pixel.getARGB() == colour.getARGB())
            lit.push_back (i);
    }

    return lit;
}

std::vector<int> firstSegments (int count)
{
    std::vector<int> segments;
    for (int i = 0; i < count; ++i)
        segments.push_back (i);
    return segments;
}

TEST_F (WidgetTest, MeterLightsSegmentsFromMinus48To0Dbfs)
{
    struct Case
    {
        const char* what;
        float peak; // linear
        int lit;
    };

    const auto fromDb = [] (float db) { return std::pow (10.0f, db / 20.0f); };
    const Case cases[] = {
        { "silence", 0.0f, 0 },
        { "far below the floor", fromDb (-120.0f), 0 },
        { "at the floor", fromDb (-48.0f), 0 },
        { "just above the floor", fromDb (-47.9f), 1 },
        { "-24 dBFS, half way", fromDb (-24.0f), 12 },
        { "-12 dBFS", fromDb (-12.0f), 18 },
        { "0 dBFS", 1.0f, 24 },
        { "over full scale", 2.5f, 24 },
        { "not a number", std::nanf (""), 0 },
        { "infinite", std::numeric_limits<float>::infinity(), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Meter meter (processor.feedback.peakLevel);
        meter.setSize (meterWidth, meterHeight);
        processor.feedback.peakLevel = c.peak;
        meter.refresh();

        EXPECT_EQ (paintedLitSegments (meter), firstSegments (c.lit));
    }
}

TEST_F (WidgetTest, MeterFallsAboutOnePointFourDbPerTickBetweenPeaks)
{
    struct Case
    {
        int ticks;
        int lit;
    };

    // 0.85 per tick: -1.4 dB after one, -14.1 dB after ten.
    const Case cases[] = { { 0, 24 }, { 1, 23 }, { 10, 17 }, { 40, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ticks);
        Meter meter (processor.feedback.peakLevel);
        meter.setSize (meterWidth, meterHeight);
        processor.feedback.peakLevel = 1.0f;
        meter.refresh();
        processor.feedback.peakLevel = 0.0f;

        for (int i = 0; i < c.ticks; ++i)
            meter.refresh();

        EXPECT_EQ (paintedLitSegments (meter), firstSegments (c.lit));
    }
}

//==============================================================================
TEST (ParameterLookup, EveryTableIndexFindsItsParameterAndEachParameterItsIndex)
{
    PlinkwellProcessor processor;

    for (int i = 0; i < parameterCount; ++i)
    {
        SCOPED_TRACE (getParameterSpec (i).id);
        const auto& parameter = findParameter (processor.valueTreeState, i);
        EXPECT_EQ (parameter.paramID, juce::String (getParameterSpec (i).id));
        EXPECT_EQ (parameterIndexOf (parameter), i);
    }
}

} // namespace
