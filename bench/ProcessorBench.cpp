#include "engine/PlinkwellProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

/* The whole instrument as a host runs it: processBlock at 48 kHz in blocks of 512 samples, no
   play head. The counter "realtime" is audio seconds rendered per CPU second (1 = just real time
   on one core).
   range (0), the case: 0 an idle instance (no key, every send at 0); 1 Golden Ripple idle after a
   chord played and released, its tail fully decayed; 2 a held seven-note chord on the parameter
   defaults with every send at 0 (the voices of BM_SevenNoteChord/0/1); 3 the same chord with
   Golden Ripple's echo and space settings and sends. range (1): 1 with silence skipping, as the
   instrument plays; 0 with every slice and effect run in full, as before it could skip.
   Aims: the idle cases at least 2000x real time; case 2 no dearer than its voices alone. */

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

const char* const caseNames[] = { "idle, sends 0", "Golden Ripple idle, tail decayed", "7-note chord, sends 0",
                                  "7-note chord, Golden Ripple's sends" };

const PresetInfo& goldenRipple()
{
    for (const auto& preset : factoryPresets())
        if (preset.name == "Golden Ripple")
            return preset;
    return factoryPresets().front();
}

struct Instrument
{
    Instrument()
    {
        processor.setAllParameterValues (defaultParameterValues());
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    }

    void set (int index, float value) { processor.setParameterValue (index, value); }

    void prepare() { processor.prepareToPlay (sampleRate, blockSize); }

    void render (int key = -1, bool on = true)
    {
        midi.clear();
        if (key >= 0)
            midi.addEvent (on ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, key), 0);
        processor.processBlock (audio, midi);
    }

    void renderFor (double seconds)
    {
        for (int b = 0; b < (int) (seconds * sampleRate / blockSize); ++b)
            render();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    PlinkwellProcessor processor;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
};

void sendsToZero (Instrument& instrument)
{
    instrument.set (ParameterIndex::echoSend, 0.0f);
    instrument.set (ParameterIndex::spaceSend, 0.0f);
    instrument.set (ParameterIndex::echoToSpace, 0.0f);
}

void BM_Processor (benchmark::State& state)
{
    const int which = (int) state.range (0);
    const bool skipping = state.range (1) != 0;
    state.SetLabel (std::string (caseNames[which]) + (skipping ? "" : ", skipping off"));
    auto instrument = std::make_unique<Instrument>();
    auto& in = *instrument;
    in.processor.setSilenceSkipping (skipping);
    in.processor.setPattern (makePresetDefaultPattern());

    if (which == 1)
    {
        in.processor.applyPreset (goldenRipple());
        in.set (ParameterIndex::seqOn, 0.0f);
    }

    if (which == 0 || which == 2)
        sendsToZero (in);

    if (which == 3)
    {
        const auto& golden = goldenRipple().values;
        for (int i = ParameterIndex::echoSend; i <= ParameterIndex::spaceMod; ++i)
            in.set (i, golden[(size_t) i]);
        in.set (ParameterIndex::spaceVintage, golden[ParameterIndex::spaceVintage]);
    }

    if (which >= 2)
    {
        in.set (ParameterIndex::chord, 2.0f);   // m11: six tones
        in.set (ParameterIndex::lowRoot, 1.0f); // and the root an octave below
        in.set (ParameterIndex::human, 0.0f);
    }

    in.prepare();

    if (which == 1)
    {
        in.render (57);
        in.renderFor (1.0);
        in.render (57, false);
        in.renderFor (60.0); // far past the 8 s tail: every effect has died away
    }
    else if (which >= 2)
    {
        in.render (48);
        in.renderFor (0.5); // past the attack and the first drift targets
    }
    else
    {
        in.renderFor (1.0);
    }

    for (auto _ : state)
    {
        in.render();
        benchmark::DoNotOptimize (in.audio.getReadPointer (0)[blockSize - 1]);
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BM_Processor)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
