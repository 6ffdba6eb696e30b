#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two procedural surfaces the panels are drawn with, each built once per process. */
namespace theme
{
/** 512 x 256 brushed-metal texture (seed 5115), identical in every run. */
const juce::Image& brushedTexture();
/** 256 x 256 grain texture (seed 4242), identical in every run. */
const juce::Image& grainTexture();
} // namespace theme
