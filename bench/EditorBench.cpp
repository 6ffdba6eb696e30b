// Painting and building the editor on one core: the main panel with its background cached and
// after a cache drop, the chord display while a chord sounds, and construction to first paint.
// The instrument runs in a temporary HOME, so settings written by the editor go nowhere real.

#include "editor/ChordDisplay.h"
#include "editor/PlinkwellEditor.h"
#include "engine/PlinkwellProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
/** JUCE's GUI runtime and a throwaway HOME for the whole benchmark run. */
struct EditorRuntime
{
    EditorRuntime()
    {
        home = juce::File::createTempFile ("plinkwell-bench-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // No update check or other network traffic from a benchmark.
        home.getChildFile (".config/Corvessa/Plinkwell").createDirectory();
        home.getChildFile (".config/Corvessa/Plinkwell/Settings.xml")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PKW_SETTINGS autoUpdateCheck=\"0\"/>\r\n");
    }

    ~EditorRuntime() { home.deleteRecursively(); }

    juce::File home;
    juce::ScopedJuceInitialiser_GUI gui;
};

EditorRuntime& runtime()
{
    static EditorRuntime instance;
    return instance;
}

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

void BM_MainPanelPaintCached (benchmark::State& state)
{
    runtime();
    PlinkwellProcessor processor;
    PlinkwellEditor editor (processor);
    editor.setScale ((float) state.range (0) / 100.0f);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    paintInto (editor, image); // draws the cached background once

    for (auto _ : state)
        paintInto (editor, image);
}

void BM_MainPanelPaintAfterCacheDrop (benchmark::State& state)
{
    runtime();
    PlinkwellProcessor processor;
    PlinkwellEditor editor (processor);
    editor.setScale ((float) state.range (0) / 100.0f);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    for (auto _ : state)
    {
        editor.getPanel().resized(); // drops the cached background, as a skin change or resize does
        paintInto (editor, image);
    }
}

void BM_ChordDisplayPaintWhileSounding (benchmark::State& state)
{
    runtime();
    PlinkwellProcessor processor;
    soundAChord (processor);
    ChordDisplay display (processor);
    display.setSize (382, 206);
    display.timerCallback();
    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);

    for (auto _ : state)
        paintInto (display, image);
}

void BM_EditorConstructionToFirstPaint (benchmark::State& state)
{
    runtime();
    PlinkwellProcessor processor;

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
BENCHMARK (BM_ChordDisplayPaintWhileSounding)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorConstructionToFirstPaint)->Unit (benchmark::kMillisecond);
