#include "model/PresetLibrary.h"

#include "model/ChordTypes.h"
#include "model/SettingsStore.h"

#include "PlinkwellResources.h"

#include <algorithm>
#include <cmath>
#include <limits>

const juce::StringArray& presetCategories()
{
    // "Other" has to stay in the list: presetCategoryOrOther falls back to it, and a category that
    // is not listed gets index -1 and would sort ahead of the rest.
    static const juce::StringArray categories { "Dub Techno", "Deep House", "Minimal", "Techno",
                                                "Long Chords", "Chicago", "Other" };
    return categories;
}

juce::String presetCategoryOrOther (const juce::String& category)
{
    return presetCategories().contains (category) ? category : juce::String ("Other");
}

bool presetOrderLess (const PresetInfo& a, const PresetInfo& b)
{
    const auto& categories = presetCategories();
    const int categoryA = categories.indexOf (a.category);
    const int categoryB = categories.indexOf (b.category);

    if (categoryA != categoryB)
        return categoryA < categoryB;

    // Natural order puts "Pad 2" before "Pad 10". Names that differ only in case compare as equal,
    // so the stable sorts keep them in their incoming order.
    return a.name.compareNatural (b.name, false) < 0;
}

//==============================================================================
float sanitiseParameterNumber (int index, double value)
{
    constexpr auto largest = (double) std::numeric_limits<float>::max();

    // Only finite values are clamped: 1e300 becomes the largest float and is then limited to the
    // parameter's range. Clamping infinity as well would make it look like a real number and lose
    // the default it should give.
    if (std::isfinite (value))
        value = std::clamp (value, -largest, largest);

    return sanitiseParameterValue (index, (float) value);
}

namespace
{
float choiceFromText (int index, const ParameterSpec& spec, const juce::String& text)
{
    for (int i = 0; i < spec.choices.size(); ++i)
        if (spec.choices[i].equalsIgnoreCase (text))
            return (float) i;

    // The chord's choice texts are its long names; factory presets name it by its symbol.
    if (index == ParameterIndex::chord)
    {
        const auto& types = chordTypes();
        const bool plainMajor = text.equalsIgnoreCase ("maj");

        for (size_t i = 0; i < types.size(); ++i)
        {
            const juce::String symbol (types[i].symbol);

            if (plainMajor ? symbol.isEmpty() : symbol == text)
                return (float) i;
        }
    }

    return spec.defaultValue;
}

juce::String userPresetKeyBelow (const juce::File& folder, const juce::File& file)
{
    return "user:" + file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
}
} // namespace

float paramValueFromJson (int index, const juce::var& value)
{
    // Without a valid index there is no spec and hence no default to return, so the result is 0.
    if (index < 0 || index >= parameterCount)
        return 0.0f;

    const auto& spec = getParameterSpec (index);

    if (value.isBool())
        return (bool) value ? 1.0f : 0.0f;

    if (value.isInt() || value.isInt64() || value.isDouble())
        return sanitiseParameterNumber (index, (double) value);

    if (value.isString())
    {
        const auto text = value.toString().trim();

        switch (spec.kind)
        {
            case ParameterKind::Choice:
                return choiceFromText (index, spec, text);

            case ParameterKind::Bool:
                // Any other text, "1" included, reads as off.
                return (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true")) ? 1.0f : 0.0f;

            case ParameterKind::Float:
            case ParameterKind::Int:
                // getDoubleValue reads a leading number, so "12 ms" gives 12, and text without one
                // gives 0; the result is then sanitised like a JSON number.
                return sanitiseParameterNumber (index, text.getDoubleValue());
        }
    }

    // Reached by null, arrays and objects.
    return spec.defaultValue;
}

std::vector<PresetInfo> parseFactoryPresets (const juce::String& jsonText)
{
    std::vector<PresetInfo> presets;
    juce::var root;

    if (juce::JSON::parse (jsonText, root).failed())
        return presets;

    // getProperty on a var that is not an object returns the void fallback, so a root of the wrong
    // type ends at the null check below.
    const auto* entries = root.getProperty ("presets", {}).getArray();

    if (entries == nullptr)
        return presets;

    presets.reserve ((size_t) entries->size());

    for (const auto& entry : *entries)
    {
        PresetInfo preset;
        preset.name = entry.getProperty ("name", {}).toString();

        // The key is built from the name, so a nameless preset could not be told apart from
        // another.
        if (preset.name.isEmpty())
            continue;

        preset.category = presetCategoryOrOther (entry.getProperty ("category", "Other").toString());
        preset.key = "factory:" + preset.name;
        // Starting from the defaults lets a preset list just the parameters that differ; ids that
        // are not known are skipped below.
        preset.values = defaultParameterValues();

        if (auto* params = entry.getProperty ("params", {}).getDynamicObject())
        {
            const auto& members = params->getProperties();

            for (int i = 0; i < members.size(); ++i)
            {
                const int index = findParameterIndex (members.getName (i).toString());

                if (index >= 0)
                    preset.values[(size_t) index] = paramValueFromJson (index, members.getValueAt (i));
            }
        }

        // JUCE counts arrays as objects too; only a JSON object is a pattern.
        const auto pattern = entry.getProperty ("pattern", {});
        // The two fallbacks differ: without a pattern object the preset gets
        // makePresetDefaultPattern, while lanes missing from a given object are filled from
        // makeDefaultPattern.
        preset.pattern = pattern.getDynamicObject() != nullptr ? patternFromVar (pattern) : makePresetDefaultPattern();

        presets.push_back (std::move (preset));
    }

    return presets;
}

std::vector<PresetInfo> buildFactoryPresets()
{
    // A missing resource becomes empty text and ends as an empty list. The size is passed along,
    // so the data needs no terminating zero.
    const auto text = BinaryData::factory_presets_json != nullptr
                        ? juce::String::fromUTF8 (BinaryData::factory_presets_json, BinaryData::factory_presets_jsonSize)
                        : juce::String();

    auto presets = parseFactoryPresets (text);
    std::stable_sort (presets.begin(), presets.end(), presetOrderLess);
    return presets;
}

const std::vector<PresetInfo>& factoryPresets()
{
    // C++ initialises a local static once, even with several threads calling, and the returned
    // reference stays valid until the process exits.
    static const std::vector<PresetInfo> presets = buildFactoryPresets();
    return presets;
}

//==============================================================================
juce::File presetsFolder()
{
    const auto folder = userDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Presets");
}

juce::String userPresetKey (const juce::File& file)
{
    return userPresetKeyBelow (presetsFolder(), file);
}

std::vector<PresetInfo> listPresets()
{
    auto presets = factoryPresets();
    const auto folder = presetsFolder();

    if (! folder.isDirectory())
        return presets;

    // Every file, matched here ignoring case as Windows matches names; links to folders that
    // lead back up the tree are not followed, so a looping link cannot hang the scan.
    const auto files = folder.findChildFiles (juce::File::findFiles, true, "*",
                                              juce::File::FollowSymlinks::noCycles);
    std::vector<PresetInfo> userPresets;

    for (const auto& file : files)
    {
        if (! file.getFileName().matchesWildcard ("*.pkwpreset", true))
            continue;

        PresetInfo preset;
        preset.isFactory = false;
        preset.file = file;
        preset.name = file.getFileNameWithoutExtension();

        const auto parent = file.getParentDirectory();
        preset.category = parent.getFullPathName().equalsIgnoreCase (folder.getFullPathName())
                            ? juce::String ("Other")
                            : presetCategoryOrOther (parent.getFileName());

        preset.key = userPresetKeyBelow (folder, file);
        userPresets.push_back (std::move (preset));
    }

    std::stable_sort (userPresets.begin(), userPresets.end(), presetOrderLess);
    presets.insert (presets.end(), userPresets.begin(), userPresets.end());
    return presets;
}
