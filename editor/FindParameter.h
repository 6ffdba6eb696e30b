#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PlinkwellProcessor;

/** The host parameter of a table index in the processor's tree; null when the tree has none. */
juce::RangedAudioParameter* findParameter (PlinkwellProcessor& processor, int index);
