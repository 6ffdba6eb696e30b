#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** One keycap per choice of a choice parameter, the current one lit in the section colour. */
class Segmented : public juce::Component
{
public:
    Segmented (juce::RangedAudioParameter& parameter, juce::Colour accentColour, bool vertical);
    ~Segmented() override;

    void resized() override;

private:
    juce::OwnedArray<juce::TextButton> buttons;
    juce::ParameterAttachment attachment;
    bool vertical;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};
