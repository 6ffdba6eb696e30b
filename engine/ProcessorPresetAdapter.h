#pragma once

#include "model/PresetSession.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

class PlinkwellProcessor;

/** The processor as the instrument of an editor's preset session: its preset calls, and word of
    every change to its parameters, pattern, preset and state, brought to the message thread. */
class ProcessorPresetAdapter : public PresetSession::Instrument,
                               private juce::AudioProcessorParameter::Listener,
                               private juce::ChangeListener,
                               private juce::AsyncUpdater
{
public:
    explicit ProcessorPresetAdapter (PlinkwellProcessor& processor);
    ~ProcessorPresetAdapter() override;

    void applyPreset (const PresetInfo& preset) override;
    juce::String getPresetName() const override;
    juce::String getPresetKey() const override;
    bool isPresetModified() const override;
    void setPresetBaseline (const juce::String& key, const juce::String& name) override;
    ParameterValues getAllParameterValues() const override;
    Pattern getPattern() const override;
    void setChangeCallback (std::function<void()> callback) override;

    /** Tells of the changes made off the message thread since the last look. A host's automation
        arrives on its audio thread, where nothing may post a message, so such a change is only
        flagged; the editor's refresh calls this on the message thread a few times a second. */
    void checkForChangesElsewhere();

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void handleAsyncUpdate() override;
    void tell();

    PlinkwellProcessor& processor;
    std::function<void()> changeCallback;
    std::atomic<bool> changedOffMessageThread { false };

    JUCE_DECLARE_NON_COPYABLE (ProcessorPresetAdapter)
};
