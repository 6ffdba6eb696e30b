#include "engine/PlinkwellProcessor.h"

void PlinkwellProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;
    sliceSize = juce::jmax (512, maximumExpectedSamplesPerBlock);

    if (buses.getNumChannels() != 6 || buses.getNumSamples() != sliceSize)
        buses.setSize (6, sliceSize, false, true, false);

    sequencerActive = false;
    latched = false;
    heldKeyCount = 0;
    sustainedKeys.fill (false);
    sustainPedal = false;
    expectedHostBeat = -1.0;
    wasHostPlaying = false;
    lastRateIndex = -1;
    lastLiveKey = -1;

    pumpGain = 1.0f;
    volumeGain = juce::Decibels::decibelsToGain (getParameterValue (ParameterIndex::volume), -1000.0f);

    keyboardState.reset();
    sequencerRunning.store (false);
}

void PlinkwellProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    keyboardState.processNextMidiBuffer (midi, 0, buffer.getNumSamples(), true);

    for (int i = 0; i < parameterCount; ++i)
        parameterSnapshot[(size_t) i] = rawValues[(size_t) i]->load();

    buffer.clear();
    midi.clear();
}

void PlinkwellProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    midi.clear();
}
