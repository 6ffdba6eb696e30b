#pragma once

#include "model/PresetLibrary.h"
#include "model/XmlDataFile.h" // xmlNestingTooDeep, the guard every XML reader runs first

#include <juce_core/juce_core.h>

#include <cstddef>

/** User preset files: one PKW_PRESET document per preset, in the category's folder below
    presetsFolder(), named after the preset with the extension ".pkwpreset". */

/** A user preset file is read up to this size (1 MiB); a larger one is refused. */
inline constexpr juce::int64 maxUserPresetFileBytes = 1024 * 1024;

/** The file name (without extension) for a preset name: trimmed, made a legal file name,
    leading dots removed, at most 80 characters; "My Chords" when nothing is left. */
juce::String makePresetFileName (const juce::String& name);

/** Writes the preset to presetsFolder() / category (or "Other" for any text that is not
    exactly a category) / makePresetFileName(name) + ".pkwpreset", replacing a file of that
    name whole. values points to 55 floats in parameter-index order. Returns the file's full
    path, or an empty text when nothing was written (then any earlier file is unchanged). */
juce::String saveUserPreset (const juce::String& name, const juce::String& category,
                             const float* values, const Pattern& pattern);

/** Reads a user preset document held in memory: the 55 values (defaults for parameters it
    does not name, each sanitised) and the pattern. False, leaving the outputs unchanged, for
    text that is nested too deep, not XML or not a PKW_PRESET document. */
bool parseUserPresetData (const void* data, size_t size, float* valuesOut, Pattern& patternOut);
