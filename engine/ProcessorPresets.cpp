#include "engine/PlinkwellProcessor.h"

#include "model/PresetLibrary.h"

#include <cmath>

namespace
{
// A value within this share of its parameter's range of the preset's still counts as the preset's:
// float round trips through the host and the files move values that little.
constexpr float unchangedShareOfRange = 0.001f;
} // namespace

void PlinkwellProcessor::applyPreset (const PresetInfo& preset)
{
    ParameterValues values {};
    Pattern pattern = makeDefaultPattern();

    if (! preset.loadValues (values.data(), pattern))
        return;

    setAllParameterValues (values);

    {
        // Pattern, name, key and baseline change as one, so that a host saving meanwhile
        // stores them all from one preset.
        const juce::ScopedLock sl (presetStateLock);
        handOverPattern (pattern);
        setPresetNameAndKey (preset.name, preset.key);
        baselineValues = values;
        baselinePattern = pattern;
    }

    patternBroadcaster.sendChangeMessage();
}

bool PlinkwellProcessor::isPresetModified() const
{
    if (getPresetKey().isEmpty())
        return false;

    const juce::ScopedLock sl (presetStateLock);

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& spec = getParameterSpec (i);
        const auto tolerance = unchangedShareOfRange * juce::jmax (spec.maxValue - spec.minValue, 1.0f);

        // Written so that a NaN on either side counts as a change.
        if (! (std::abs (getParameterValue (i) - baselineValues[(size_t) i]) <= tolerance))
            return true;
    }

    return ! patternsEqual (editablePattern, baselinePattern);
}

void PlinkwellProcessor::setPresetBaseline (const juce::String& key, const juce::String& name)
{
    const juce::ScopedLock sl (presetStateLock);
    setPresetNameAndKey (name, key);
    baselineValues = getAllParameterValues();
    baselinePattern = editablePattern;
}

void PlinkwellProcessor::setPresetNameAndKey (const juce::String& name, const juce::String& key)
{
    presetName.store (std::make_shared<const juce::String> (name));
    presetKey.store (std::make_shared<const juce::String> (key));
}

juce::String PlinkwellProcessor::getPresetName() const { return *presetName.load(); }
juce::String PlinkwellProcessor::getPresetKey() const { return *presetKey.load(); }
