/*
 * Saves a user preset as an XML document and loads it back. Saving derives a file name from the
 * preset name, places it in a category folder, and writes one PARAM element per parameter plus the
 * pattern as JSON text in an attribute. Loading starts from defaults and overlays what the
 * document holds, and it fills the caller's outputs after the last check has passed. loadValues is
 * the common entry for both kinds of preset: factory records are copied from memory, user records
 * go through the file.
 */
#include "model/UserPresetFile.h"

#include "model/Version.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const presetTag = "PKW_PRESET";
// The layout of the file itself, apart from the program's version: raised only when the
// meaning of what is stored changes. Files without it, all those written before it existed,
// are format 1.
constexpr int presetFileFormatVersion = 1;
const char* const presetExtension = ".pkwpreset";
constexpr int maxPresetFileNameLength = 80;
} // namespace

// The second trim removes blanks that stood behind the leading dots: ". Bass" becomes " Bass",
// then "Bass". Different names can give the same file name, in which case the later save replaces
// the earlier file.
juce::String makePresetFileName (const juce::String& name)
{
    // Leading dots would hide the file (and ".." must never reach a path).
    const auto legal = juce::File::createLegalFileName (name.trim())
                           .trimCharactersAtStart (".")
                           .trim();

    if (legal.isEmpty())
        return "My Chords";

    return legal.substring (0, maxPresetFileNameLength);
}

juce::String saveUserPreset (const juce::String& name, const juce::String& category,
                             const float* values, const Pattern& pattern)
{
    const auto presets = presetsFolder();

    if (values == nullptr || presets == juce::File())
        return {};

    const auto folder = presets.getChildFile (presetCategoryOrOther (category));

    if (folder.createDirectory().failed())
        return {};

    // Joined by hand: getChildFile takes a name that starts with "~" for a home folder.
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString()
                           + makePresetFileName (name) + presetExtension);

    // Checks the finished path: unless the file sits directly in the category folder and below the
    // Presets folder, nothing is written.
    if (file.getParentDirectory() != folder || ! file.isAChildOf (presets))
        return {};

    juce::XmlElement root (presetTag);
    root.setAttribute ("name", name.trim());
    // Stored as given, even when the folder is "Other". Listing takes name and category from the
    // path, not from these attributes.
    root.setAttribute ("category", category);
    root.setAttribute ("version", productVersion);
    root.setAttribute ("formatVersion", presetFileFormatVersion);

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& spec = getParameterSpec (i);
        // JUCE has no text for NaN; a value that is not finite is stored as the default.
        const float value = std::isfinite (values[i]) ? values[i] : spec.defaultValue;

        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", spec.id);
        param->setAttribute ("value", (double) value);
    }

    // The JSON is full of double quotes; JUCE escapes them when it writes the attribute and
    // restores them when it parses.
    root.createNewChildElement ("PATTERN")->setAttribute ("json", patternToJson (pattern));

    return writeXmlFile (root, file) ? file.getFullPathName() : juce::String();
}

bool parseUserPresetData (const void* data, size_t size, float* valuesOut, Pattern& patternOut)
{
    if (valuesOut == nullptr || data == nullptr)
        return false;

    if (xmlNestingTooDeep (static_cast<const char*> (data), size))
        return false;

    const auto root = parseXmlData (data, size);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (presetTag))
        return false;

    // Results are collected in locals, so the early returns leave the caller's outputs untouched.
    auto values = defaultParameterValues();

    for (const auto* child : root->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("PARAM"))
            continue;

        const int index = findParameterIndex (child->getStringAttribute ("id"));

        if (index < 0)
            continue;

        // A missing value attribute needs its own case, since reading it as text would give 0
        // instead of the default. If an id occurs twice, the later element wins.
        values[(size_t) index] = child->hasAttribute ("value")
                                   ? sanitiseParameterNumber (index, child->getStringAttribute ("value").getDoubleValue())
                                   : sanitiseParameterValue (index, getParameterSpec (index).defaultValue);
    }

    // Stands when there is no PATTERN element. Otherwise the first one decides, and unusable JSON
    // in it gives patternFromJson's own default.
    auto pattern = makePresetDefaultPattern();

    for (const auto* child : root->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase ("PATTERN"))
        {
            pattern = patternFromJson (child->getStringAttribute ("json"));
            break;
        }
    }

    std::copy (values.begin(), values.end(), valuesOut);
    patternOut = pattern;
    return true;
}

bool PresetInfo::loadValues (float* valuesOut, Pattern& patternOut) const
{
    if (valuesOut == nullptr)
        return false;

    // valuesOut needs room for the full parameter set in both branches. A user record's own values
    // are not consulted, and its file is read again on each call, so changes on disk are picked
    // up.
    if (isFactory)
    {
        std::copy (values.begin(), values.end(), valuesOut);
        patternOut = pattern;
        return true;
    }

    juce::MemoryBlock data;

    if (! readFileUpTo (file, maxUserPresetFileBytes, data))
        return false;

    return parseUserPresetData (data.getData(), data.getSize(), valuesOut, patternOut);
}
