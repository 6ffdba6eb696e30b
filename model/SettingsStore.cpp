/*
 * Locates the user's data folder and keeps text settings as attributes on the root element of one
 * XML file there. Nothing is cached except the folder: getSetting and saveSettings both read the
 * file afresh through readSettings, which answers null for anything unusable.
 */
#include "model/SettingsStore.h"

#include "model/AppDataFolder.h"
#include "model/XmlDataFile.h"

namespace
{
const char* const settingsTag = "PKW_SETTINGS";

std::unique_ptr<juce::XmlElement> readSettings()
{
    auto root = readXmlFile (settingsFile(), maxStoreFileBytes);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (settingsTag))
        return {};

    return root;
}
} // namespace

juce::File dataFolderFor (const juce::File& base)
{
    // JUCE would resolve children of an empty File against the root folder; without a base
    // there is no data folder at all.
    if (base == juce::File())
        return {};

    return base.getChildFile ("Corvessa").getChildFile ("Plinkwell");
}

juce::File userDataFolder()
{
    static const juce::File folder = dataFolderFor (applicationDataFolder());
    return folder;
}

juce::File settingsFile()
{
    const auto folder = userDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Settings.xml");
}

juce::String getSetting (const juce::String& key, const juce::String& defaultValue)
{
    if (const auto root = readSettings())
        return root->getStringAttribute (key, defaultValue);

    return defaultValue;
}

void saveSettings (const std::vector<SettingsEntry>& entries)
{
    const auto file = settingsFile();

    if (file == juce::File())
        return;

    // Starting from the stored settings keeps the attributes that entries does not mention; an
    // unusable file is replaced by a new document.
    auto root = readSettings();

    if (root == nullptr)
        root = std::make_unique<juce::XmlElement> (settingsTag);

    for (const auto& entry : entries)
        if (entry.key != nullptr && juce::XmlElement::isValidXmlName (entry.key))
            root->setAttribute (juce::Identifier (entry.key), entry.value);

    // The folder must exist first, as writeXmlFile does not create it.
    if (file.getParentDirectory().createDirectory().failed())
        return;

    writeXmlFile (*root, file);
}
