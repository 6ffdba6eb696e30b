// The processor with its audio callback on a thread of its own, as every host runs it, while the
// message thread does what hosts and editors do meanwhile. Run under scripts/sanitize, the thread
// sanitizer checks each hand-over between the two.

#include "ProcessorTestKit.h"

#include <atomic>
#include <thread>
#include <tuple>

TEST (ProcessorThreads, PresetsStatesAndKeysChangedWhileAudioRendersLeaveTheStateWhole)
{
    ProcessorRig rig (48000.0, 256);
    rig.set (ParameterIndex::seqOn, 1.0f); // the audio thread reads the handed-over pattern
    auto& processor = rig.processor;

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    bool finite = true;

    std::thread audio ([&]
    {
        while (! stop.load())
        {
            const auto block = blocks.load();
            std::vector<std::pair<int, juce::MidiMessage>> input;
            if (block % 16 == 0)
                input.push_back ({ 0, ProcessorRig::on (57 + block % 5) });
            else if (block % 16 == 9)
                input.push_back ({ 17, ProcessorRig::off (57 + (block - 9) % 5) });

            rig.render (input);
            finite = finite && rig.blockFinite();
            blocks.store (block + 1);
        }
    });

    // Each step waits for the audio thread to render, so both threads overlap every change.
    auto letAudioRun = [&]
    {
        const auto until = blocks.load() + 2;
        while (blocks.load() < until)
            std::this_thread::yield();
    };

    const auto& presets = factoryPresets();
    ASSERT_GE (presets.size(), 2u);
    juce::MemoryBlock firstState;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (presets[i].name);
        processor.applyPreset (presets[i]);
        processor.keyboardState.noteOn (1, 60 + (int) (i % 12), 0.8f);
        letAudioRun();

        // What an editor polls, and what a host saves.
        [[maybe_unused]] const auto shown = std::make_tuple (processor.chordNoteCount.load(), processor.chordNotes[0].load(),
                                                             processor.sequencerRunning.load(), processor.laneSteps[0].load(),
                                                             processor.soundingNotes[0].load(), processor.peakLevel.load());
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        if (i == 0)
            firstState = state;

        processor.setParameterValue (ParameterIndex::cutoff, 200.0f + 100.0f * (float) i);
        processor.keyboardState.noteOff (1, 60 + (int) (i % 12), 0.0f);
        letAudioRun();
    }

    // A host restoring a saved project while the audio keeps running.
    processor.setStateInformation (firstState.getData(), (int) firstState.getSize());
    letAudioRun();

    stop.store (true);
    audio.join();

    EXPECT_TRUE (finite);
    EXPECT_GE (blocks.load(), 4 * (int) presets.size());

    PlinkwellProcessor fresh;
    fresh.applyPreset (presets[0]);
    const auto restored = processor.getAllParameterValues();
    const auto expected = fresh.getAllParameterValues();
    for (int p = 0; p < parameterCount; ++p)
    {
        SCOPED_TRACE (getParameterSpec (p).id);
        EXPECT_FLOAT_EQ (restored[(size_t) p], expected[(size_t) p]);
    }
    EXPECT_TRUE (patternsEqual (processor.getPattern(), fresh.getPattern()));
    EXPECT_EQ (processor.getPresetName(), presets[0].name);
}
