#include "editor/widgets/Switch.h"

#include "editor/look/DrawingKit.h"
#include "editor/look/Palette.h"

Switch::Switch (juce::RangedAudioParameter& parameter, const juce::String& caption, juce::Colour accent)
    : label (caption),
      accentColour (accent),
      // Exactly 0.5 reads as off, the same way the engine reads a bool.
      attachment (parameter, [this] (float value)
      {
          on = value > 0.5f;
          repaint();
      })
{
    attachment.sendInitialUpdate();
}

Switch::~Switch() = default;

void Switch::mouseDown (const juce::MouseEvent&)
{
    attachment.setValueAsCompleteGesture (on ? 0.0f : 1.0f);
}

void Switch::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto bodyHeight = juce::jmax (0.0f, (float) juce::jmax (0, getHeight() - 1) - 2.5f);
    // The pressed keycap sits one pixel lower; its LED and caption follow it.
    const juce::Rectangle<float> body { 1.0f, on ? 1.5f : 0.5f, width - 2.0f, bodyHeight };

    theme::drawKeycap (g, body.withY (0.5f), 5.0f, on ? theme::palette::keycapOn : theme::palette::keycap,
                       on, false, true);
    theme::drawLed (g, { 14.0f, body.getCentreY() }, 4.0f, accentColour, on);

    g.setColour (on ? theme::palette::text : theme::palette::labelGrey);
    theme::drawCaption (g, label, { 23.0f, body.getY(), width - 24.0f, body.getHeight() }, 11.0f, 1.5f,
                        juce::Justification::centred);
}
