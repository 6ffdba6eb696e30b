#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** An on/off keycap with an LED for one parameter; a click flips it. */
class Switch : public juce::Component
{
public:
    /** The label is drawn as given. */
    Switch (juce::RangedAudioParameter& parameter, const juce::String& label, juce::Colour accentColour);
    ~Switch() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    juce::String label;
    juce::Colour accentColour;
    bool on = false;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Switch)
};
