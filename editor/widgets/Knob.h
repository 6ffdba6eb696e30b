#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A rotary control for one parameter, with its caption and value readout below. */
class Knob : public juce::Component
{
public:
    /** An empty label shows the parameter's own short label. */
    Knob (juce::RangedAudioParameter& parameter, juce::Colour accentColour, const juce::String& label);
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Slider slider;
    int index;
    juce::String label;
    juce::Colour accentColour;
    // Declared after the slider, so it is destroyed first and never outlives it.
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
