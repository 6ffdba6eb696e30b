#pragma once

#include "model/ParameterTable.h"
#include "model/Pattern.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The presets the user can choose: the preset record, categories and order, the factory
    presets parsed from the embedded JSON, and the user presets found on disk. */

/** One preset. A plain value: copied into lists, sorted, handed to the processor. */
struct PresetInfo
{
    /** "factory:" + name, or "user:" + the file's path below the Presets folder with '/'
        separators. Empty means no preset. */
    juce::String key;
    juce::String name;
    /** Always one of presetCategories(). */
    juce::String category;
    bool isFactory = true;
    /** The preset file of a user preset; empty for a factory preset. */
    juce::File file;
    /** In parameter-index order and each parameter's own units; all 0 in listed user presets,
        whose values stay in their file until the preset is applied. */
    ParameterValues values {};
    Pattern pattern {};

    /** The preset's 55 values and pattern: a factory record's own, a user record's read from
        its file. False, leaving both outputs unchanged, when the file cannot be used. */
    bool loadValues (float* valuesOut, Pattern& patternOut) const;
};

/** "Dub Techno", "Deep House", "Minimal", "Techno", "Long Chords", "Chicago", "Other", in this
    order, which is also the style index of the pattern generator. Built once. */
const juce::StringArray& presetCategories();

/** The category itself when it is exactly one of presetCategories(), else "Other". */
juce::String presetCategoryOrOther (const juce::String& category);

/** List order: by category index, then by name in natural order ignoring case. */
bool presetOrderLess (const PresetInfo& a, const PresetInfo& b);

/** The factory presets in list order, parsed once from the embedded JSON on first use. */
const std::vector<PresetInfo>& factoryPresets();

/** Parses the embedded JSON and stable-sorts it into list order. */
std::vector<PresetInfo> buildFactoryPresets();

/** The factory records of a JSON text, in text order; empty for text that is not JSON or has
    no "presets" array. Presets without a name are dropped. */
std::vector<PresetInfo> parseFactoryPresets (const juce::String& jsonText);

/** The value that one member of a factory preset's "params" gives parameter index: a boolean
    is 1 or 0, a number is sanitised, a text is a choice (by choice text ignoring case, and for
    the chord also by exact symbol or "maj"), a bool ("on"/"true") or a leading number;
    anything else gives the default. */
float paramValueFromJson (int index, const juce::var& value);

/** A number read from a file as the legal value of parameter index. Doubles beyond float
    range are clamped rather than converted (which would be undefined); NaN and infinities
    give the default. */
float sanitiseParameterNumber (int index, double value);

/** userDataFolder() / "Presets"; empty without a data folder. */
juce::File presetsFolder();

/** The key of the own preset kept in this file below presetsFolder(): "user:" + the file's
    path relative to that folder, with '/' separators on every system. */
juce::String userPresetKey (const juce::File& file);

/** The factory presets, then every *.pkwpreset file found below presetsFolder() (at any depth,
    extension in any case), each part in list order. User records are named and filed by their
    path; no file is opened. Scans the folder again on every call. */
std::vector<PresetInfo> listPresets();
