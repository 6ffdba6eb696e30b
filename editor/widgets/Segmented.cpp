#include "editor/widgets/Segmented.h"

#include "engine/EditorLink.h"

namespace
{
constexpr float buttonGap = 3.0f;
} // namespace

Segmented::Segmented (juce::RangedAudioParameter& parameter, juce::Colour accentColour, bool isVertical)
    : attachment (parameter, [this] (float value)
      {
          const auto selected = juce::roundToInt (value);

          for (int i = 0; i < buttons.size(); ++i)
              buttons[i]->setToggleState (i == selected, juce::dontSendNotification);
      }),
      vertical (isVertical)
{
    const auto& choices = getParameterSpec (parameterIndexOf (parameter)).choices;

    for (int i = 0; i < choices.size(); ++i)
    {
        auto* button = buttons.add (std::make_unique<juce::TextButton> (choices[i]));
        // The look draws the lit keycap in this colour.
        button->getProperties().set ("accent", (int) accentColour.getARGB());
        // The lit state only ever follows the parameter, never the click itself.
        button->setClickingTogglesState (false);
        // A click never leaves the keyboard focus on the keycap, where Return would press it again.
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        button->onClick = [this, i] { attachment.setValueAsCompleteGesture ((float) i); };
        addAndMakeVisible (button);
    }

    attachment.sendInitialUpdate();
}

Segmented::~Segmented() = default;

void Segmented::resized()
{
    const auto n = buttons.size();

    if (n == 0)
        return;

    const auto length = (float) (vertical ? getHeight() : getWidth());
    const auto size = (length - buttonGap * (float) (n - 1)) / (float) n;

    for (int i = 0; i < n; ++i)
    {
        const auto start = juce::roundToInt ((float) i * (size + buttonGap));
        const auto extent = juce::roundToInt (size);

        if (vertical)
            buttons[i]->setBounds (0, start, getWidth(), extent);
        else
            buttons[i]->setBounds (start, 0, extent, getHeight());
    }
}
