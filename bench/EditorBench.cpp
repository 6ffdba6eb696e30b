// Painting and building the editor on one core: the main panel with its background cached and
// after a cache drop, the chord display while a chord sounds, and construction to first paint.

#include "editor/widgets/ChordDisplay.h"
#include "editor/PlinkwellEditor.h"
#include "editor/look/Skins.h"
#include "engine/PlinkwellProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void paintInto (juce::Component& component, juce::Image& image)
{
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
}

/** A processor that has just triggered a seven-note chord and still holds it. */
void soundAChord (PlinkwellProcessor& processor)
{
    constexpr int block = 512;
    processor.setRateAndBufferSizeDetails (48000.0, block);
    processor.prepareToPlay (48000.0, block);
    processor.setParameterValue (ParameterIndex::seqOn, 0.0f);
    processor.setParameterValue (ParameterIndex::lowRoot, 1.0f);
    juce::AudioBuffer<float> buffer (2, block);

    for (int i = 0; i < 8; ++i)
    {
        juce::MidiBuffer midi;
        if (i == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.8f), 0);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}

/** An editor of a fresh instrument at the benchmark's scale (its argument in percent), painted
    once so that its cached pictures exist. */
struct OpenEditor
{
    explicit OpenEditor (const benchmark::State& state)
    {
        editor.setScale ((float) state.range (0) / 100.0f);
        paint();
    }

    void paint() { paintInto (editor, image); }

    PlinkwellProcessor processor;
    PlinkwellEditor editor { processor };
    juce::Image image { juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true };
};

void BM_MainPanelPaintCached (benchmark::State& state)
{
    OpenEditor open (state);

    for (auto _ : state)
        open.paint();
}

/** A skin change: the whole background and every control are drawn again. */
void BM_MainPanelPaintAfterSkinChange (benchmark::State& state)
{
    OpenEditor open (state);
    int turn = 0;

    for (auto _ : state)
    {
        theme::setSkin (++turn % 2); // every open panel re-tints and drops its pictures at once
        open.paint();
    }

    theme::setSkin (0);
}

void BM_MainPanelPaintAfterCacheDrop (benchmark::State& state)
{
    OpenEditor open (state);

    for (auto _ : state)
    {
        open.editor.getPanel().resized(); // drops the cached background, as a resize does
        open.paint();
    }
}

void BM_MainPanelPaintAfterChordFamilyChange (benchmark::State& state)
{
    OpenEditor open (state);
    int turn = 0;

    // A click on the grid alternates between a MINOR and a MAJOR chord: the CHORD card changes
    // colour, so the cached background is drawn again for each paint.
    for (auto _ : state)
    {
        open.processor.setParameterValue (ParameterIndex::chord, (++turn % 2) == 0 ? 0.0f : 11.0f);
        open.paint();
    }
}

void BM_ChordDisplayPaintWhileSounding (benchmark::State& state)
{
    PlinkwellProcessor processor;
    soundAChord (processor);
    ChordDisplay display (processor.editorLink());
    display.setSize (382, 206);
    display.refresh();
    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);

    for (auto _ : state)
        paintInto (display, image);
}

void BM_EditorConstructionToFirstPaint (benchmark::State& state)
{
    PlinkwellProcessor processor;
    // The state's scale wins over the one that earlier editors of this run left in the settings.
    processor.valueTreeState.state.setProperty ("uiScale", (double) state.range (0) / 100.0, nullptr);

    for (auto _ : state)
    {
        PlinkwellEditor editor (processor);
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        paintInto (editor, image);
    }
}
} // namespace

BENCHMARK (BM_MainPanelPaintCached)->Arg (80)->Arg (100)->Arg (160)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MainPanelPaintAfterCacheDrop)->Arg (80)->Arg (100)->Arg (160)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MainPanelPaintAfterChordFamilyChange)->Arg (80)->Arg (100)->Arg (160)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ChordDisplayPaintWhileSounding)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MainPanelPaintAfterSkinChange)->Arg (80)->Arg (100)->Arg (160)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorConstructionToFirstPaint)->Arg (80)->Arg (100)->Unit (benchmark::kMillisecond);
