#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Counts what a host sees of one parameter: gesture begins and ends, and value changes. */
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    GestureLog() = default;
    explicit GestureLog (juce::AudioProcessorParameter* parameter) { watch (parameter); }
    ~GestureLog() override { watch (nullptr); }

    /** Starts counting afresh for another parameter (or none). */
    void watch (juce::AudioProcessorParameter* parameter)
    {
        if (watched != nullptr)
            watched->removeListener (this);

        watched = parameter;
        reset();

        if (watched != nullptr)
            watched->addListener (this);
    }

    void reset() { begins = ends = changes = 0; }
    int total() const { return begins + ends + changes; }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    int begins = 0;
    int ends = 0;
    int changes = 0;

private:
    juce::AudioProcessorParameter* watched = nullptr;

    JUCE_DECLARE_NON_COPYABLE (GestureLog)
};
