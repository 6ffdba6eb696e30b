#pragma once

#include "model/Pattern.h"

#include <juce_core/juce_core.h>

#include <span>

/** The sequencer's random tools: GENERATE a whole pattern, DICE one lane, POLY LENGTHS. */

/** The caller's random source. The generator only draws from it, never seeds it, so the same
    state, style and flag always give the same result. */
using PatternRandom = juce::Random;

/** GENERATE: a pattern in a style (0 Dub Techno, 1 Deep House, 2 Minimal, 3 Techno,
    4 Long Chords, anything else Chicago). When rate is not null it receives the seq_rate choice
    the style asks for: 4 (1/8) for Long Chords, else 2 (1/16). */
Pattern generatePattern (int style, PatternRandom& random, bool minorFlavour, int* rate);

/** DICE: new values for one lane (0..7), drawn to suit it; lengths stay, other lanes too. */
void diceLane (Pattern& pattern, int lane, PatternRandom& random, bool minorFlavour);

/** POLY LENGTHS: a new length for every lane, step values untouched. */
void randomizeLaneLengths (Pattern& pattern, PatternRandom& random);

/** Note lane of count steps (clamped to 1..32) that holds each progression entry for an equal
    share of them, the last entry taking the remainder; the steps beyond count are 0. */
void fillNoteLane (Pattern& pattern, std::span<const int> progression, int count);
