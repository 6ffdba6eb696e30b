/*
 * Resolves a parameter table index to its host parameter, using the spec's id for lookup.
 */
#include "editor/FindParameter.h"

#include "engine/PlinkwellProcessor.h"

juce::RangedAudioParameter* findParameter (PlinkwellProcessor& processor, int index)
{
    if (index < 0 || index >= parameterCount)
        return nullptr;

    return processor.valueTreeState.getParameter (getParameterSpec (index).id);
}
