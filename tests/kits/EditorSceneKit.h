#pragma once

#include "engine/PlinkwellProcessor.h"
#include "model/PatternGenerator.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** What the snapshot tool and the reference pictures put in front of the editor before it is
    painted: a pattern from a fixed seed, and a key held through the processor. */
namespace editorscene
{
/** A Deep House pattern from a fixed seed; the long one doubled to 32 steps, with three lanes
    cut shorter so that shaded steps and loop ends show. */
inline Pattern pattern (const juce::String& kind)
{
    juce::Random random (20240611);
    auto generated = generatePattern (1, random, true, nullptr);

    if (kind == "long")
    {
        doublePattern (generated);
        generated.lanes[LaneIndex::note].len = 24;
        generated.lanes[LaneIndex::cutoff].len = 20;
        generated.lanes[LaneIndex::chance].len = 27;
    }

    return generated;
}

/** Presses a key at the start of the first of a number of 512-sample blocks at 48 kHz and keeps
    it held, so that the chord, the meter and (with the sequencer on) the playheads show. */
inline void holdNote (PlinkwellProcessor& processor, int note, int blocks)
{
    constexpr int block = 512;
    processor.setRateAndBufferSizeDetails (48000.0, block);
    processor.prepareToPlay (48000.0, block);
    juce::AudioBuffer<float> buffer (2, block);

    for (int i = 0; i < blocks; ++i)
    {
        juce::MidiBuffer midi;
        if (i == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}
} // namespace editorscene
