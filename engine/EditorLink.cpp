#include "engine/EditorLink.h"

juce::RangedAudioParameter& findParameter (juce::AudioProcessorValueTreeState& parameters, int index)
{
    auto* parameter = parameters.getParameter (getParameterSpec (index).id);
    jassert (parameter != nullptr);
    return *parameter;
}

int parameterIndexOf (const juce::RangedAudioParameter& parameter)
{
    const auto index = findParameterIndex (parameter.paramID);
    jassert (index >= 0);
    return index;
}
