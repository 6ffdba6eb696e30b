#include "engine/PlinkwellProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        lastIndex = index;
        lastValue = value;
        ++changes;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }

    int begins = 0, ends = 0, changes = 0, lastIndex = -1;
    float lastValue = -1.0f;
};
} // namespace

TEST (ProcessorShell, ReportsTheHostContract)
{
    PlinkwellProcessor p;
    EXPECT_EQ (p.getName(), "Plinkwell");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (p.getParameters().size(), parameterCount);
    EXPECT_EQ (p.valueTreeState.state.getType().toString(), "PLINKWELL");
}

TEST (ProcessorShell, AcceptsMonoOrStereoOutputAndNoInput)
{
    PlinkwellProcessor p;
    using Set = juce::AudioChannelSet;

    const struct
    {
        Set input, output;
        bool supported;
    } cases[] = {
        { Set::disabled(), Set::stereo(), true },
        { Set::disabled(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), false },
        { Set::mono(), Set::mono(), false },
        { Set::disabled(), Set::create5point1(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST (ProcessorShell, ParametersTheOpeningPresetLeavesOutKeepTheirDefaults)
{
    PlinkwellProcessor p;
    const auto defaults = defaultParameterValues();

    for (const auto* id : { "inversion", "octave", "low_root", "play_mode", "glide", "velocity", "root_note", "noise",
                            "pump_rate", "seq_trigger", "fat", "space_vintage" })
    {
        const auto index = findParameterIndex (id);
        EXPECT_FLOAT_EQ (p.getParameterValue (index), defaults[(size_t) index]) << id;
    }
}

TEST (ProcessorShell, SetParameterValueSanitisesAndIsOneGesture)
{
    PlinkwellProcessor p;
    GestureCounter counter;
    p.addListener (&counter);

    const struct
    {
        int index;
        float in, stored;
    } cases[] = {
        { ParameterIndex::cutoff, 1e9f, 18000.0f },
        { ParameterIndex::cutoff, std::nanf (""), 1400.0f },
        { ParameterIndex::volume, -99.0f, -36.0f },
        { ParameterIndex::spaceDecay, 4.46f, 4.5f },
        { ParameterIndex::chord, 2.5f, 3.0f },
        { ParameterIndex::seqOn, 0.7f, 1.0f },
        { ParameterIndex::rootNote, 10.0f, 24.0f },
    };

    for (const auto& c : cases)
    {
        counter = {};
        p.setParameterValue (c.index, c.in);
        SCOPED_TRACE (getParameterSpec (c.index).id);
        EXPECT_NEAR (p.getParameterValue (c.index), c.stored, 1e-4f);
        EXPECT_EQ (counter.begins, 1);
        EXPECT_EQ (counter.ends, 1);
        EXPECT_EQ (counter.lastIndex, c.index);
    }

    counter = {};
    p.setParameterValue (-1, 5.0f);
    p.setParameterValue (parameterCount, 5.0f);
    EXPECT_EQ (counter.begins + counter.changes, 0) << "unknown indexes are ignored";
    p.removeListener (&counter);
}

TEST (ProcessorShell, RendersFiniteSilenceAtAnyBlockSize)
{
    PlinkwellProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);

    for (int size : { 0, 1, 17, 512, 2048 })
    {
        juce::AudioBuffer<float> buffer (2, juce::jmax (1, size));
        buffer.setSize (2, size, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < size; ++i)
                buffer.setSample (ch, i, 0.5f);

        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < size; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << "block " << size;
    }
}
