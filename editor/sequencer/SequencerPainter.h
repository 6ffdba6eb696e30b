#pragma once

#include "editor/sequencer/SequencerLayout.h"
#include "model/Pattern.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Paints the sequencer view: a static layer of what changes only with the scale, the skin or
    the column count, kept as an image, and over it the lanes' values, the gate lengths, the
    length markers and the playheads. */
class SequencerPainter
{
public:
    /** A header caption: its text, the control it names and its width left of that control. */
    struct Caption
    {
        const char* text;
        juce::Rectangle<float> control;
        float width;
    };
    using Captions = std::array<Caption, 4>;

    /** What the lanes show: the pattern and, while running, where the playheads stand. */
    struct Lanes
    {
        const Pattern& pattern;
        const std::array<int, laneCount>& playheads;
        bool running;
    };

    /** The static layer (redrawn first when stale), then the lanes inside the clip. */
    void paint (juce::Graphics& g, juce::Rectangle<int> bounds, const SequencerLayout& layout, const Lanes& lanes,
                const Captions& captions);
    /** Whether the next paint would redraw the static layer at this pixel scale. */
    bool isStale (float pixelScale, juce::Rectangle<int> bounds, int visibleSteps) const noexcept;
    /** Drops the static layer: drawn again at the next paint. */
    void invalidate() noexcept { staticLayer = {}; }

    /** Everything that changes only with the scale, the skin or the column count. */
    static void drawStaticLayer (juce::Graphics& g, juce::Rectangle<float> bounds, const SequencerLayout& layout,
                                 const Captions& captions);
    /** A bar of a value lane in the lane's colour, at an opacity of 0..1. */
    static void drawStepCell (juce::Graphics& g, juce::Colour laneColour, juce::Rectangle<float> rect, float alpha);

private:
    static void drawLane (juce::Graphics& g, const SequencerLayout& layout, const Pattern& pattern, int lane,
                          juce::Rectangle<float> clip);
    static void drawGateLengths (juce::Graphics& g, const SequencerLayout& layout, const Pattern& pattern,
                                 juce::Rectangle<float> clip);
    static void drawMarkers (juce::Graphics& g, const SequencerLayout& layout, const Lanes& lanes, int lane);

    juce::Image staticLayer;
    float staticLayerScale = 0.0f;
    int staticLayerSteps = 0;
};
