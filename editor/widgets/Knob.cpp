#include "editor/widgets/Knob.h"

#include "editor/look/DrawingKit.h"
#include "editor/look/Palette.h"
#include "engine/EditorLink.h"
#include "model/ParameterLayout.h"

namespace
{
// Readout strip under the knob, and the caption inside it.
constexpr int maxTextHeight = 28;
constexpr int maxCaptionHeight = 14;

int textHeight (int height) { return juce::jmin (height, maxTextHeight); }
} // namespace

Knob::Knob (juce::RangedAudioParameter& parameter, juce::Colour accent, const juce::String& caption)
    : index (parameterIndexOf (parameter)),
      label (caption.isEmpty() ? juce::String (getParameterSpec (index).label) : caption),
      accentColour (accent)
{
    const auto& spec = getParameterSpec (index);
    const auto resetModifiers = juce::ModifierKeys::altModifier;

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setColour (juce::Slider::rotarySliderFillColourId, accentColour);
    // 280 degrees of travel, from about seven o'clock to about five o'clock.
    slider.setRotaryParameters (1.22f * juce::MathConstants<float>::pi, 2.78f * juce::MathConstants<float>::pi, true);
    // 180 pixels of drag, either way, cover the whole range.
    slider.setMouseDragSensitivity (180);
    slider.setDoubleClickReturnValue (true, spec.defaultValue, resetModifiers);

    if (spec.minValue < 0.0f && spec.maxValue > 0.0f)
        slider.getProperties().set ("bipolar", true);

    slider.onValueChange = [this] { repaint(); };
    slider.setPopupDisplayEnabled (false, false, nullptr, 2000);
    addAndMakeVisible (slider);

    attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, slider);
    // The attachment sets its own return value; ours also takes Alt-click.
    slider.setDoubleClickReturnValue (true, spec.defaultValue, resetModifiers);
}

Knob::~Knob() = default;

void Knob::resized()
{
    const auto t = textHeight (getHeight());
    const auto s = juce::jmin (getHeight() - t, getWidth());
    slider.setBounds ((getWidth() - s) / 2, (getHeight() - t - s) / 2, s, s);
}

void Knob::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto t = (float) textHeight (getHeight());
    const auto c = juce::jmin (t, (float) maxCaptionHeight);

    theme::drawEngravedCaption (g, label, { 0.0f, height - t, width, c }, 9.5f, 1.0f, theme::palette::caption,
                                juce::Justification::centred);

    theme::drawText (g, formatParameterValue (index, (float) slider.getValue()),
                     { 0.0f, height - t + c, width, t - c }, theme::font (10.5f),
                     accentColour.brighter (0.15f), juce::Justification::centred);
}
