#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The main panel's static picture: background, title, cards, captions and help texts, cached at
    the screen's pixel scale in two layers, the one the chord and the sound source change and the
    one they leave. */
class MainPanelBackground
{
public:
    /** Draws the picture into area, the panel's whole canvas, for the given chord type and sound
        source; a cached layer is drawn again only when what it depends on changed. */
    void paint (juce::Graphics& g, juce::Rectangle<float> area, int chord, int source);

    /** Drops the layer that the chord and the source pick (the panel was laid out again). */
    void invalidate();
    /** Drops both layers (a new skin). */
    void clear();

    /** Chord family x 16 + sound source: the values the chord and source layer depends on. */
    static int keyFor (int chord, int source);

    /** The parts of the picture, in canvas coordinates, that neither the chord nor the source
        changes, and the parts that they do: the CHORD card and the source's help text. */
    static void drawFixedLayer (juce::Graphics& g);
    static void drawChordAndSourceLayer (juce::Graphics& g, int chord, int source);

private:
    juce::Image backgroundCache;
    float cachedScale = 0.0f;
    int cachedKey = -1;
    // What stays of the picture while the chord and the source change, so that choosing a chord
    // of another family redraws one card, not the whole panel.
    juce::Image fixedLayer;
    float fixedLayerScale = 0.0f;
};
