#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/** The single definition of the instrument's 55 parameters. */

enum class ParameterKind : int32_t
{
    Float = 0,
    Int = 1,
    Choice = 2,
    Bool = 3
};

struct ParameterSpec
{
    const char* id = "";
    const char* label = "";
    const char* name = "";
    ParameterKind kind = ParameterKind::Float;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.0f;
    float skewCentre = 0.0f; // value at the middle of a control's travel; 0 = linear
    const char* unit = "";
    juce::StringArray choices;
    float step = 1.0f;
    int32_t versionHint = 1;
};

constexpr int parameterCount = 55;

using ParameterValues = std::array<float, parameterCount>;

/** Parameter indexes, in table order. */
namespace ParameterIndex
{
enum Index : int
{
    chord, voicing, inversion, octave, lowRoot, strum, human, playMode, glide, velocity,
    rootNote, source, color, detune, noise, drift, width, filterType, cutoff, resonance,
    envAmount, snap, attack, decay, sustain, release, move, moveRate, drive, chorus,
    echoSend, echoTime, echoHeads, echoFeedback, echoTone, echoWow, echoWidth, echoToSpace,
    spaceSend, spaceMode, spaceDecay, spaceSize, spacePredelay, spaceTone, spaceMod,
    pump, pumpRate, seqOn, seqRate, swing, seqTrigger, volume, filterCharacter, fat,
    spaceVintage
};
} // namespace ParameterIndex

/** The whole table in index order; built once, thread-safely, on first use. */
const std::array<ParameterSpec, parameterCount>& parameterSpecs();

/** The record of an index in 0..54 (callers guarantee the range). */
const ParameterSpec& getParameterSpec (int index);

/** Index of the parameter whose ID matches exactly, or -1. */
int findParameterIndex (const juce::String& id);

/** The legal value nearest to value; non-finite values give the default. */
float sanitiseParameterValue (int index, float value);

/** The 55 defaults in index order. */
ParameterValues defaultParameterValues();
