#include "editor/look/Look.h"
#include "editor/sequencer/SequencerView.h"
#include "engine/PlinkwellProcessor.h"
#include "model/PatternGenerator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

/* The sequencer view at the panel's size (1372 x 266) and scale 1.0, with a generated pattern
   (fixed seed) of 16 or 32 columns: a whole paint while the playheads move over the cached
   static layer (the view and its header controls, as a repaint of the whole view draws them),
   the paint of one playhead step (only the cells the playheads left and entered, which is what
   the view's refresh asks to repaint), the static layer redrawn alone, and a drag across all 32
   steps of a lane, each step handed to the processor. Aims: a cached paint within 3 ms, a
   redraw within 20 ms. */

namespace
{
constexpr int viewWidth = 1372;
constexpr int viewHeight = 266;

/** A processor holding a generated pattern, 32 steps long when asked, and its view. */
struct Rig
{
    explicit Rig (int columns)
    {
        juce::Random random (8080);
        auto pattern = generatePattern (0, random, true, nullptr);

        if (columns > 16)
            for (auto& lane : pattern.lanes)
                lane.len = 32;
        else
            for (auto& lane : pattern.lanes)
                lane.len = juce::jmin (lane.len, 16);

        processor.setPattern (pattern);
        view = std::make_unique<SequencerView> (processor);
        view->setLookAndFeel (&look);
        view->setBounds (0, 0, viewWidth, viewHeight);
    }

    ~Rig() { view->setLookAndFeel (nullptr); }

    PlinkwellProcessor processor;
    theme::Look look;
    std::unique_ptr<SequencerView> view;
};

void sequencerPaintCached (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui; // outlives the rig, which needs its message manager
    Rig rig ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, viewWidth, viewHeight, true, juce::NativeImageType());
    rig.processor.feedback.playheads.update ([] (PlayheadFeedback& p) { p.running = true; });

    {
        juce::Graphics g (image);
        rig.view->paintEntireComponent (g, false); // draws the static layer once
    }

    int step = 0;

    for (auto _ : state)
    {
        ++step;
        rig.processor.feedback.playheads.update ([&] (PlayheadFeedback& p)
        {
            for (int lane = 0; lane < laneCount; ++lane)
                p.laneSteps[(size_t) lane] = (step + lane) % (int) state.range (0);
            p.stepCount = step;
        });
        rig.view->refresh();

        juce::Graphics g (image);
        rig.view->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (700, 100));
    }

    if (rig.view->staticLayerIsStale (1.0f))
        state.SkipWithError ("the static layer was redrawn");
}

void sequencerPlayheadStep (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto columns = (int) state.range (0);
    Rig rig (columns);
    juce::Image image (juce::Image::ARGB, viewWidth, viewHeight, true, juce::NativeImageType());
    rig.processor.feedback.playheads.update ([] (PlayheadFeedback& p) { p.running = true; });

    {
        juce::Graphics g (image);
        rig.view->paintEntireComponent (g, false);
    }

    int step = 0;

    for (auto _ : state)
    {
        juce::RectangleList<int> dirty;

        for (int lane = 0; lane < laneCount; ++lane)
        {
            dirty.add (rig.view->playheadArea (lane, step % columns));
            dirty.add (rig.view->playheadArea (lane, (step + 1) % columns));
        }

        ++step;
        juce::Graphics g (image);
        g.reduceClipRegion (dirty);
        rig.view->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (700, 100));
    }
}

void sequencerStaticLayerRedraw (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Rig rig ((int) state.range (0));

    for (auto _ : state)
    {
        juce::Image layer (juce::Image::ARGB, viewWidth, viewHeight, true, juce::NativeImageType());
        juce::Graphics g (layer);
        rig.view->drawStaticLayer (g);
        benchmark::DoNotOptimize (layer.getPixelAt (700, 100));
    }
}

juce::MouseEvent leftButtonAt (juce::Component& target, juce::Point<float> position, juce::Point<float> down)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, down, now, 1, true);
}

/** One press, 31 drag events (one per further column) and a release: 32 commits. */
void sequencerDragCommit32 (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Rig rig (32);
    auto& view = *rig.view;
    int pass = 0;

    for (auto _ : state)
    {
        // Alternating heights, so every pass writes new values.
        const auto y = view.laneBounds (LaneIndex::velocity).getY() + ((++pass & 1) != 0 ? 4.0f : 16.0f);
        const juce::Point<float> down { view.stepBounds (LaneIndex::velocity, 0).getCentreX(), y };
        view.mouseDown (leftButtonAt (view, down, down));

        for (int s = 1; s < 32; ++s)
            view.mouseDrag (leftButtonAt (view, { view.stepBounds (LaneIndex::velocity, s).getCentreX(), y }, down));

        view.mouseUp (leftButtonAt (view, { view.stepBounds (LaneIndex::velocity, 31).getCentreX(), y }, down));
        benchmark::DoNotOptimize (rig.processor.getPattern().lanes[LaneIndex::velocity].v[31]);
    }

    state.counters["commits"] = benchmark::Counter ((double) state.iterations() * 32.0, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (sequencerPaintCached)->Arg (16)->Arg (32)->Unit (benchmark::kMillisecond);
BENCHMARK (sequencerPlayheadStep)->Arg (16)->Arg (32)->Unit (benchmark::kMillisecond);
BENCHMARK (sequencerStaticLayerRedraw)->Arg (16)->Arg (32)->Unit (benchmark::kMillisecond);
BENCHMARK (sequencerDragCommit32)->Unit (benchmark::kMicrosecond);
