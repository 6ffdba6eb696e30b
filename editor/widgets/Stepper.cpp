#include "editor/widgets/Stepper.h"

#include "editor/look/DrawingKit.h"
#include "editor/look/Palette.h"
#include "engine/EditorLink.h"
#include "model/ParameterLayout.h"

#include <cmath>

namespace
{
// A press must travel this far (pixels) before it becomes a drag rather than a click.
constexpr int dragThreshold = 4;
// A float drag covers the whole range in this many pixels; a whole-number one moves a unit per step.
constexpr float floatDragPixels = 200.0f;
constexpr int pixelsPerUnit = 8;
// A float parameter steps by a twentieth of its range.
constexpr float floatStepsPerRange = 20.0f;
// Accumulated trackpad travel that makes one step.
constexpr float smoothWheelStep = 0.06f;
// Room each side of the value text for the chevrons.
constexpr float chevronInset = 7.0f;
constexpr float chevronDepth = 5.0f;
constexpr float maxCaptionHeight = 14.0f;

bool isFloatKind (int index) { return getParameterSpec (index).kind == ParameterKind::Float; }
} // namespace

Stepper::Stepper (juce::RangedAudioParameter& parameter, juce::Colour accent, const juce::String& caption,
                  bool showLabel)
    : index (parameterIndexOf (parameter)),
      accentColour (accent),
      attachment (parameter, [this] (float value)
      {
          currentValue = value;
          repaint();
      })
{
    if (showLabel)
        label = caption.isEmpty() ? juce::String (getParameterSpec (index).label) : caption;

    attachment.sendInitialUpdate();
}

Stepper::~Stepper() = default;

void Stepper::step (int direction)
{
    const auto& spec = getParameterSpec (index);
    const auto value = isFloatKind (index)
                           ? currentValue + (float) direction * (spec.maxValue - spec.minValue) / floatStepsPerRange
                           : std::round (currentValue) + (float) direction;

    attachment.setValueAsCompleteGesture (sanitiseParameterValue (index, value));
}

juce::PopupMenu Stepper::makeChoiceMenu() const
{
    juce::PopupMenu menu;
    const auto current = juce::roundToInt (currentValue);
    const auto count = getParameterSpec (index).choices.size();

    for (int i = 0; i < count; ++i)
        menu.addItem (i + 1, formatParameterValue (index, (float) i), true, i == current);

    return menu;
}

std::function<void (int)> Stepper::makeChoiceMenuCallback()
{
    return [safeThis = juce::Component::SafePointer<Stepper> (this)] (int result)
    {
        if (safeThis == nullptr || result <= 0)
            return;

        safeThis->attachment.setValueAsCompleteGesture ((float) (result - 1));
    };
}

void Stepper::showChoiceMenu()
{
    // The menu is a window of its own, so it is handed the look this stepper draws with.
    auto menu = makeChoiceMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                        makeChoiceMenuCallback());
}

void Stepper::mouseDown (const juce::MouseEvent& event)
{
    dragStartY = event.y;
    dragStartValue = currentValue;
    dragging = false;
    dragChanged = false;
}

void Stepper::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging && std::abs (dragStartY - event.y) > dragThreshold)
    {
        dragging = true;
        attachment.beginGesture();
    }

    if (! dragging)
        return;

    const auto& spec = getParameterSpec (index);
    const auto dy = dragStartY - event.y; // upwards is positive

    const auto value = isFloatKind (index)
                           ? dragStartValue + (spec.maxValue - spec.minValue) * (float) dy / floatDragPixels
                           : (float) (dy / pixelsPerUnit) + std::round (dragStartValue);
    const auto legal = sanitiseParameterValue (index, value);

    if (std::abs (legal - dragStartValue) > 1.0e-6f)
        dragChanged = true;

    attachment.setValueAsPartOfGesture (legal);
}

void Stepper::mouseUp (const juce::MouseEvent& event)
{
    if (dragging)
    {
        attachment.endGesture();
        dragging = false;

        // A drag that never moved the value counts as a click.
        if (dragChanged)
            return;
    }

    if (event.mods.isAltDown())
    {
        attachment.setValueAsCompleteGesture (getParameterSpec (index).defaultValue);
        return;
    }

    const auto x = juce::roundToInt (event.mouseDownPosition.x);
    const auto w = getWidth();

    if (getParameterSpec (index).kind == ParameterKind::Choice && x >= w / 3 && x < w - w / 3)
    {
        showChoiceMenu();
        return;
    }

    step (x < w / 2 ? -1 : 1);
}

void Stepper::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;

    if (wheel.isSmooth)
    {
        wheelAccumulator += delta;

        if (std::abs (wheelAccumulator) >= smoothWheelStep)
        {
            // The remainder is dropped, so one flick never steps twice.
            step (wheelAccumulator > 0.0f ? 1 : -1);
            wheelAccumulator = 0.0f;
        }
    }
    else if (delta != 0.0f)
    {
        step (delta > 0.0f ? 1 : -1);
    }
}

void Stepper::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    auto top = 0.0f;
    auto displayHeight = h;

    if (label.isNotEmpty())
    {
        const auto c = juce::jmin (h, maxCaptionHeight);
        theme::drawEngravedCaption (g, label, { 0.0f, 0.0f, w, c }, 9.5f, 1.0f, theme::palette::caption,
                                    juce::Justification::centred);

        const auto gap = juce::jmin (h - c, 3.0f);
        top = c + gap;
        displayHeight = h - c - gap;
    }

    const juce::Rectangle<float> display { 1.0f, top + 1.0f, juce::jmax (0.0f, w - 2.0f),
                                           juce::jmax (0.0f, displayHeight - 2.0f) };
    theme::fillDisplay (g, display, 4.0f);

    const auto text = formatParameterValue (index, currentValue);
    auto textFont = theme::font (juce::jmin (0.55f * display.getHeight(), 13.5f));
    const auto room = display.getWidth() - 26.0f;
    const auto textWidth = textFont.getStringWidthFloat (text);

    // Long texts are squeezed, never cut, down to 60 % of their width.
    if (textWidth > room)
        textFont.setHorizontalScale (juce::jmax (room / textWidth, 0.6f));

    theme::drawText (g, text, { 14.0f, display.getY(), room, display.getHeight() }, textFont, accentColour,
                     juce::Justification::centred);

    drawChevron (g, { chevronInset, display.getCentreY() }, chevronDepth);
    drawChevron (g, { w - chevronInset, display.getCentreY() }, -chevronDepth);

    theme::drawDisplayGloss (g, display, 4.0f);
}

void drawChevron (juce::Graphics& g, juce::Point<float> tip, float dx)
{
    juce::Path chevron;
    chevron.addTriangle (tip, { tip.x + dx, tip.y - 4.0f }, { tip.x + dx, tip.y + 4.0f });

    g.setColour (theme::palette::engraveShadow);
    g.fillPath (chevron, juce::AffineTransform::translation (0.0f, 0.8f));
    g.setColour (theme::palette::labelGrey);
    g.fillPath (chevron);
}
