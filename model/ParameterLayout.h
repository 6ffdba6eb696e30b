#pragma once

#include "model/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** What the host and the editor see of the parameter table: the layout, value texts and tempo tables. */

/** Pitch-class names from C; black keys above C and F are sharps, the rest flats. */
extern const char* const noteNames[12];

/** Tape-echo head sets of the echo_heads choices: bit 0 head 1, bit 1 head 2, bit 2 head 3. */
extern const int32_t echoHeadMasks[7];

/** The echo head mask of a choice index, clamped to the table. */
int32_t echoHeadMask (int choice) noexcept;

/** Beat lengths (quarter notes) of the tempo choices; indexes are clamped to the table. */
double seqRateBeats (int choice) noexcept;
double moveRateBeats (int choice) noexcept;
double echoTimeBeats (int choice) noexcept;
double pumpRateBeats (int choice) noexcept;

/** The host range of a row: interval = step, skewed so that skewCentre sits mid-travel. */
juce::NormalisableRange<float> makeParameterRange (const ParameterSpec& spec);

/** The 55 host parameters in table order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Display text of a parameter value, used by the host and by every editor readout. */
juce::String formatParameterValue (int index, float value);

/** MIDI note name; 60 reads "C3" with the octave. */
juce::String noteName (int note, bool withOctave);
