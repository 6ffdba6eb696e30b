#include "editor/panel/MainPanel.h"
#include "editor/browser/PresetBrowser.h"
#include "engine/PlinkwellProcessor.h"
#include "model/PresetLibrary.h"
#include "model/SettingsStore.h"
#include "model/UserPresetFile.h"
#include "tests/kits/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

/* The preset browser over the 122 factory presets and 1000 own presets on disk, in the throwaway
   HOME of the benchmarks' entry point, so the user's own data folder is never read. The browser
   sits in a main panel at scale 1, as in the editor. Aims: showing the browser (refresh and first
   paint) within 100 ms, one search keystroke (the list rebuilt and repainted) within 16 ms, one
   step to the next preset within 16 ms. */

namespace
{
constexpr int ownPresetCount = 1000;

void writeOwnPresetsOnce()
{
    static const bool written = []
    {
        const auto values = defaultParameterValues();
        const auto pattern = makePresetDefaultPattern();
        const auto& categories = presetCategories();
        const char* const words[] = { "Night", "Fog", "Warehouse", "Echo", "Chamber", "Tram", "Steam", "Hall" };

        for (int i = 0; i < ownPresetCount; ++i)
        {
            const auto name = juce::String (words[i % 8]) + " " + words[(i / 8) % 8] + " " + juce::String (i);
            saveUserPreset (name, categories[i % categories.size()], values.data(), pattern);
        }

        return true;
    }();

    if (! written || (int) listPresets().size() != (int) factoryPresets().size() + ownPresetCount)
        std::abort();
}

void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}

/** One editor's panel with its browser, as the benchmarks find it. */
struct Rig
{
    juce::ScopedJuceInitialiser_GUI gui;
    PlinkwellProcessor processor;
    std::unique_ptr<MainPanel> panel;
    PresetBrowser* browser = nullptr;

    Rig()
    {
        // The entry point's throwaway HOME, never the user's own data folder.
        if (! userDataFolder().isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)))
            std::abort();

        writeOwnPresetsOnce();
        panel = std::make_unique<MainPanel> (processor);
        panel->setBounds (0, 0, MainPanel::canvasWidth, MainPanel::canvasHeight);

        for (auto* child : panel->getChildren())
            if (auto* found = dynamic_cast<PresetBrowser*> (child))
                browser = found;

        if (browser == nullptr)
            std::abort();
    }

    ~Rig()
    {
        panel.reset();
        dispatchPendingMessages();
    }
};

juce::Image paintWhole (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

void BM_BrowserRefresh (benchmark::State& state)
{
    Rig rig;

    for (auto _ : state)
        rig.browser->refresh();

    state.counters["rows"] = (double) rig.browser->getNumRows();
}

void BM_BrowserRebuildList (benchmark::State& state)
{
    Rig rig;
    rig.browser->refresh();
    const juce::String searches[] = { "", "ripple", "a" };
    rig.browser->getSearchBox().setText (searches[state.range (0)], false);

    for (auto _ : state)
        rig.browser->rebuildList();

    state.SetLabel (searches[state.range (0)].isEmpty() ? "no search" : "search \"" + searches[state.range (0)].toStdString() + "\"");
    state.counters["rows"] = (double) rig.browser->getNumRows();
}

/* What the name button costs: the browser becomes visible (and so reads the disk and rebuilds
   its list) and paints itself whole, with its 26 visible rows. */
void BM_BrowserShowAndFirstPaint (benchmark::State& state)
{
    Rig rig;

    for (auto _ : state)
    {
        rig.panel->showBrowser();
        benchmark::DoNotOptimize (paintWhole (*rig.browser));

        state.PauseTiming();
        rig.browser->setVisible (false);
        state.ResumeTiming();
    }
}

/* One character typed while the list has the focus: it goes to the search box, the list is
   rebuilt from all 1122 presets and the list repaints. */
void BM_SearchKeystroke (benchmark::State& state)
{
    Rig rig;
    rig.panel->showBrowser();
    auto& list = rig.browser->getList();
    int rowsFound = 0;

    for (auto _ : state)
    {
        rig.browser->keyPressed (juce::KeyPress ('r', {}, 'r'));
        dispatchPendingMessages();
        benchmark::DoNotOptimize (paintWhole (list));
        rowsFound = rig.browser->getNumRows();

        state.PauseTiming();
        rig.browser->getSearchBox().clear();
        rig.browser->rebuildList();
        dispatchPendingMessages();
        state.ResumeTiming();
    }

    state.counters["rows"] = (double) rowsFound;
}

/** The header row's button at a rectangle of the canvas, wherever in the panel's tree it sits. */
juce::Button* headerButtonAt (juce::Component& panel, juce::Component& parent, juce::Rectangle<int> canvasBounds)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && panel.getLocalArea (button, button->getLocalBounds()) == canvasBounds)
            return button;

        if (auto* found = headerButtonAt (panel, *child, canvasBounds))
            return found;
    }

    return nullptr;
}

/* One click on the header's ">" with the browser closed: the next of the 1122 presets is applied
   (55 parameters and the pattern) and the header shows it. */
void BM_HeaderNextPreset (benchmark::State& state)
{
    Rig rig;
    auto* next = headerButtonAt (*rig.panel, *rig.panel, { 882, 15, 30, 32 });

    if (next == nullptr)
        std::abort();

    for (auto _ : state)
        next->onClick();

    dispatchPendingMessages();
}
} // namespace

BENCHMARK (BM_BrowserRefresh)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BrowserRebuildList)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BrowserShowAndFirstPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SearchKeystroke)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_HeaderNextPreset)->Unit (benchmark::kMillisecond);
