#pragma once

#include "engine/EngineFeedback.h"
#include "model/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The host parameter of a table index in the processor's parameter tree. The tree is built
    from the table, so every index 0..54 has one; asking for another is a programming error. */
juce::RangedAudioParameter& findParameter (juce::AudioProcessorValueTreeState& parameters, int index);

/** The table index of a parameter of the processor's tree, found by its ID. */
int parameterIndexOf (const juce::RangedAudioParameter& parameter);

/** What the editor's views see of the processor without acting on it: the parameters, what the
    audio thread publishes, and the on-screen keyboard. The processor outlives every editor, so
    everything referred to here outlives the views that hold it. */
struct EditorLink
{
    juce::AudioProcessorValueTreeState& parameters;
    // The parameters' plain values by table index, JUCE's atomics.
    const std::array<std::atomic<float>*, parameterCount>& rawValues;
    const EngineFeedback& feedback;
    juce::MidiKeyboardState& keyboardState;

    juce::RangedAudioParameter& parameter (int index) const { return findParameter (parameters, index); }

    /** The current plain value of a table index, as the audio thread reads it. */
    float value (int index) const noexcept { return rawValues[(size_t) index]->load(); }
};
