#include "engine/ProcessorPresetAdapter.h"

#include "engine/PlinkwellProcessor.h"

ProcessorPresetAdapter::ProcessorPresetAdapter (PlinkwellProcessor& p)
    : processor (p)
{
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);

    // Sent by every pattern hand-over, preset application and state load, from any thread.
    processor.patternBroadcaster.addChangeListener (this);
}

ProcessorPresetAdapter::~ProcessorPresetAdapter()
{
    processor.patternBroadcaster.removeChangeListener (this);

    // Each removal waits for a call that is under way on another thread.
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);

    cancelPendingUpdate();
}

void ProcessorPresetAdapter::applyPreset (const PresetInfo& preset) { processor.applyPreset (preset); }
juce::String ProcessorPresetAdapter::getPresetName() const { return processor.getPresetName(); }
juce::String ProcessorPresetAdapter::getPresetKey() const { return processor.getPresetKey(); }
bool ProcessorPresetAdapter::isPresetModified() const { return processor.isPresetModified(); }
ParameterValues ProcessorPresetAdapter::getAllParameterValues() const { return processor.getAllParameterValues(); }
Pattern ProcessorPresetAdapter::getPattern() const { return processor.getPattern(); }

void ProcessorPresetAdapter::setPresetBaseline (const juce::String& key, const juce::String& name)
{
    processor.setPresetBaseline (key, name);
}

void ProcessorPresetAdapter::setChangeCallback (std::function<void()> callback)
{
    changeCallback = std::move (callback);
}

//==============================================================================
void ProcessorPresetAdapter::parameterValueChanged (int, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
    else
        changedOffMessageThread.store (true);
}

void ProcessorPresetAdapter::parameterGestureChanged (int, bool) {}

void ProcessorPresetAdapter::changeListenerCallback (juce::ChangeBroadcaster*)
{
    tell();
}

void ProcessorPresetAdapter::handleAsyncUpdate()
{
    tell();
}

void ProcessorPresetAdapter::checkForChangesElsewhere()
{
    if (changedOffMessageThread.load())
        tell();
}

void ProcessorPresetAdapter::tell()
{
    // Cleared before the session reads the processor, so a change made meanwhile is seen later.
    changedOffMessageThread.store (false);

    if (changeCallback != nullptr)
        changeCallback();
}
