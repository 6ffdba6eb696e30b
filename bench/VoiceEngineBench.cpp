#include "engine/voice/VoiceEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <array>
#include <string>

/* The voice engine as the processor drives it: 48 kHz, host blocks of 512 samples rendered in
   pieces of 64, the buses cleared and the MIDI-out queue emptied at every block. The counter
   "realtime" is audio seconds rendered per CPU second (1 = just real time on one core).
   Aims: 80 voices at least 4x real time, a seven-note chord at least 60x. */

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Bench
{
    VoiceEngine engine;
    MidiOutQueue queue;
    std::array<std::array<float, blockSize>, Buses::count> buses {};

    Buses busPointers() noexcept
    {
        return { buses[0].data(), buses[1].data(), buses[2].data(), buses[3].data(), buses[4].data(), buses[5].data() };
    }

    Bench()
    {
        engine.setMidiOutput (&queue);
        engine.prepareVoices (sampleRate);
    }

    void renderBlock (const VoiceSettings& settings)
    {
        queue.clear();
        engine.beginSlice (0);

        for (auto& bus : buses)
            bus.fill (0.0f);

        engine.renderSliceTo (busPointers(), blockSize, settings);

        benchmark::DoNotOptimize (buses[0][blockSize - 1]);
    }
};

ChordTrigger heldChord (int root)
{
    ChordTrigger t;
    t.id = root;
    t.root = root;
    t.velocity = 0.8f;
    return t;
}

// A seven-note chord: "m11" (six tones) with the low root one octave down.
ChordSettings sevenNotes()
{
    ChordSettings chord;
    chord.chordType = 2;
    chord.lowRoot = 1;
    return chord;
}

void run (benchmark::State& state, Bench& bench, const VoiceSettings& settings, int expectedVoices)
{
    juce::ScopedNoDenormals noDenormals; // as processBlock does

    for (int i = 0; i < 20; ++i) // past the strum, the attack and the first drift targets
        bench.renderBlock (settings);

    if (bench.engine.activeVoiceCount() != expectedVoices)
    {
        state.SkipWithError ("the voices did not all sound");
        return;
    }

    for (auto _ : state)
        bench.renderBlock (settings);

    state.counters["voices"] = (double) bench.engine.activeVoiceCount();
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}

// range (0): the source; range (1): 1 for the four-voice vector path, 0 for the plain per-voice
// loop that it matches bit for bit (shown for comparison).
void BM_SevenNoteChord (benchmark::State& state)
{
    VoiceSettings settings; // parameter defaults: LP 24, LADDER
    settings.source = (int) state.range (0);
    state.SetLabel (std::string (VoiceSource::texts[state.range (0)]) + (state.range (1) != 0 ? "" : " plain loop"));

    Bench bench;
    bench.engine.vectorised = state.range (1) != 0;
    bench.engine.triggerChord (heldChord (48), sevenNotes(), settings);
    run (state, bench, settings, 7);
}

void BM_EightyVoices (benchmark::State& state)
{
    VoiceSettings settings;
    settings.playMode = PlayMode::poly;
    settings.source = (int) state.range (0);
    settings.filterType = FilterType::lp24;
    settings.filterCharacter = FilterCharacter::ladder;
    state.SetLabel (std::string (VoiceSource::texts[state.range (0)]) + (state.range (1) != 0 ? "" : " plain loop"));

    Bench bench;
    bench.engine.vectorised = state.range (1) != 0;

    // Twelve seven-note chords on different keys: 84 starts fill the pool of 80 and steal four.
    for (int k = 0; k < 12; ++k)
        bench.engine.triggerChord (heldChord (36 + 3 * k), sevenNotes(), settings);

    run (state, bench, settings, VoiceEngine::voiceCount);
}
} // namespace

// ORGAN is the heaviest source: fifteen table lookups per voice and sample.
BENCHMARK (BM_SevenNoteChord)->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 1 } })->Args ({ VoiceSource::organ, 0 })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EightyVoices)->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 1 } })->Args ({ VoiceSource::organ, 0 })->Unit (benchmark::kMicrosecond);

