#pragma once

#include <juce_core/juce_core.h>

/** The user's favourite presets, kept as preset keys in Favorites.xml in the data folder. */

/** userDataFolder() / "Favorites.xml"; empty without a data folder. */
juce::File favoritesFile();

/** The keys of the file's PRESET children in file order, without duplicates (exact comparison)
    and without empty or blank keys. Empty when the file is missing, 1 MiB or larger or
    unusable. Reads the file on every call. */
juce::StringArray loadFavorites();

/** True when loadFavorites() holds exactly this key. */
bool isFavorite (const juce::String& key);

/** Appends the key (when it is not there yet) or removes every copy of it, and writes the
    whole file again, also when nothing changed. Failures are silent. */
void setFavorite (const juce::String& key, bool on);
