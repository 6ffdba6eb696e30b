#pragma once

#include "model/ParameterLayout.h"
#include "model/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>

/** The instrument as the host sees it: buses, parameters, programs, state and the audio callback. */
class PlinkwellProcessor : public juce::AudioProcessor
{
public:
    PlinkwellProcessor();
    ~PlinkwellProcessor() override;

    //==========================================================================
    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==========================================================================
    // Parameter access (message thread).
    void setParameterValue (int index, float value);
    float getParameterValue (int index) const;
    void setAllParameterValues (const ParameterValues& values);
    ParameterValues getAllParameterValues() const;

    juce::String getPresetName() const;
    juce::String getPresetKey() const;

    //==========================================================================
    juce::AudioProcessorValueTreeState valueTreeState;
    juce::MidiKeyboardState keyboardState;
    juce::ChangeBroadcaster patternBroadcaster;

    // Feedback values: written by the audio thread, polled by the editor without locking.
    std::atomic<int> chordRoot { 57 };
    std::atomic<int> chordNoteCount { 0 };
    std::array<std::atomic<int>, 8> chordNotes {};
    std::atomic<int> chordChangeCount { 0 };
    std::array<std::atomic<int>, 8> laneSteps {};
    std::atomic<int> stepCount { 0 };
    std::atomic<bool> sequencerRunning { false };
    std::array<std::atomic<juce::uint64>, 2> soundingNotes {};
    std::atomic<float> peakLevel { 0.0f };

    /** The parameters' plain values by index (JUCE's atomics). */
    std::array<std::atomic<float>*, parameterCount> rawValues {};

private:
    juce::AudioProcessorValueTreeState::ParameterLayout makeLayout();

    //==========================================================================
    ParameterValues parameterSnapshot {};
    juce::AudioBuffer<float> buses;
    int sliceSize = 0;
    double sampleRate = 44100.0;

    bool hostPlaying = false;
    double hostBeat = 0.0;
    double bpm = 120.0;

    bool wasHostPlaying = false;
    bool sequencerActive = false;
    bool latched = false;
    double expectedHostBeat = -1.0;
    int lastRateIndex = -1;
    int lastLiveKey = -1;

    std::array<int, 16> heldKeys {};
    int heldKeyCount = 0;
    std::array<bool, 128> sustainedKeys {};
    bool sustainPedal = false;

    float pumpGain = 1.0f;
    float volumeGain = 1.0f;

    juce::String presetName { "Init" };
    juce::String presetKey;
    ParameterValues baselineValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlinkwellProcessor)
};
