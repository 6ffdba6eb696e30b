/*
 * Keeps the favourite preset keys in an XML file with no copy in memory, so each query and each
 * change reads the file afresh. A change loads the list, edits it and rewrites the file from
 * scratch, which drops anything in it that loadFavorites() does not pick up.
 */
#include "model/FavoritesStore.h"

#include "model/SettingsStore.h"
#include "model/XmlDataFile.h"

juce::File favoritesFile()
{
    const auto folder = userDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Favorites.xml");
}

juce::StringArray loadFavorites()
{
    juce::StringArray keys;
    const auto root = readXmlFile (favoritesFile(), maxStoreFileBytes);

    if (root == nullptr)
        return keys;

    // The root's own name is not checked: any file of PRESET children still counts.
    for (const auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("PRESET"))
            keys.addIfNotAlreadyThere (child->getStringAttribute ("key"));

    // Runs backwards so that a removal does not shift the entries still to be checked.
    for (int i = keys.size(); --i >= 0;)
        if (keys[i].trim().isEmpty())
            keys.remove (i);

    return keys;
}

bool isFavorite (const juce::String& key)
{
    return loadFavorites().contains (key);
}

void setFavorite (const juce::String& key, bool on)
{
    const auto file = favoritesFile();

    if (file == juce::File())
        return;

    auto keys = loadFavorites();

    if (on)
        keys.addIfNotAlreadyThere (key);
    else
        keys.removeString (key);

    juce::XmlElement root ("FAVORITES");

    for (const auto& k : keys)
        root.createNewChildElement ("PRESET")->setAttribute ("key", k);

    // Succeeds as well when the folder already exists.
    if (file.getParentDirectory().createDirectory().failed())
        return;

    writeXmlFile (root, file);
}
