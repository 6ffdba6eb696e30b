#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Counts the repaints a component asks for: JUCE hands every repaint to its cached image.
    Give it to the component with setCachedComponentImage, which takes ownership. */
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++repaints; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++repaints; return true; }
    void releaseResources() override {}
    int repaints = 0;
};
