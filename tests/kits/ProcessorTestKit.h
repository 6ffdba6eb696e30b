#pragma once

#include "engine/PlinkwellProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

/** A prepared processor driven through processBlock, as a host would, with helpers to read its output. */
struct ProcessorRig
{
    struct Event
    {
        int sample;     // sample inside the block
        int blockIndex; // which rendered block
        juce::MidiMessage message;
    };

    explicit ProcessorRig (double rate = 48000.0, int block = 512) : sampleRate (rate), blockSize (block)
    {
        // Tests start from the parameter table's defaults, not from the opening preset.
        processor.setAllParameterValues (defaultParameterValues());
        processor.setPattern (makePresetDefaultPattern());
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void set (int index, float value) { processor.setParameterValue (index, value); }

    /** Renders one block with the given input events; returns the output events and keeps the audio. */
    std::vector<Event> render (const std::vector<std::pair<int, juce::MidiMessage>>& input = {}, int samples = -1)
    {
        const auto n = samples < 0 ? blockSize : samples;
        audio.setSize (2, n, false, false, true);
        audio.clear();

        juce::MidiBuffer midi;
        for (const auto& [sample, message] : input)
            midi.addEvent (message, sample);

        processor.processBlock (audio, midi);
        return collect (midi);
    }

    std::vector<Event> bypass()
    {
        audio.setSize (2, blockSize, false, false, true);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
        processor.processBlockBypassed (audio, midi);
        return collect (midi);
    }

    /** Renders blocks until `seconds` have passed, collecting events; returns the audio peak (linear). */
    float renderFor (double seconds, std::vector<Event>* events = nullptr)
    {
        auto peak = 0.0f;
        const auto blocks = (int) std::ceil (seconds * sampleRate / blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            auto out = render();
            if (events != nullptr)
                events->insert (events->end(), out.begin(), out.end());
            peak = std::max (peak, blockPeak());
        }

        return peak;
    }

    float blockPeak() const
    {
        auto peak = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                peak = std::max (peak, std::abs (audio.getSample (ch, i)));
        return peak;
    }

    bool blockFinite() const
    {
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (! std::isfinite (audio.getSample (ch, i)))
                    return false;
        return true;
    }

    static std::vector<int> notesOf (const std::vector<Event>& events, bool noteOns)
    {
        std::vector<int> notes;
        for (const auto& e : events)
            if (noteOns ? e.message.isNoteOn() : e.message.isNoteOff())
                notes.push_back (e.message.getNoteNumber());
        std::sort (notes.begin(), notes.end());
        return notes;
    }

    static juce::MidiMessage on (int note, int velocity = 100, int channel = 1)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }

    static juce::MidiMessage off (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }

    static juce::MidiMessage cc (int controller, int value, int channel = 1)
    {
        return juce::MidiMessage::controllerEvent (channel, controller, value);
    }

    double sampleRate;
    int blockSize;
    int blocksRendered = 0;
    PlinkwellProcessor processor;
    juce::AudioBuffer<float> audio;

private:
    std::vector<Event> collect (const juce::MidiBuffer& midi)
    {
        std::vector<Event> events;
        for (const auto metadata : midi)
            events.push_back ({ metadata.samplePosition, blocksRendered, metadata.getMessage() });
        ++blocksRendered;
        return events;
    }
};
