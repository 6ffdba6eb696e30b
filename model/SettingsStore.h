#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The per-user data folder and the settings kept in Settings.xml inside it. */

/** The settings keys: attribute names of Settings.xml. Every value is text. */
namespace SettingsKey
{
inline constexpr const char* uiScale = "uiScale";
inline constexpr const char* skin = "skin";
inline constexpr const char* autoUpdateCheck = "autoUpdateCheck";
inline constexpr const char* lastUpdateCheck = "lastUpdateCheck";
inline constexpr const char* skippedVersion = "skippedVersion";
inline constexpr const char* latestVersion = "latestVersion";
inline constexpr const char* latestPage = "latestPage";
inline constexpr const char* latestMac = "latestMac";
inline constexpr const char* latestWindows = "latestWindows";
} // namespace SettingsKey

/** Settings.xml and Favorites.xml are read only below this size (1 MiB). */
inline constexpr juce::int64 maxStoreFileBytes = 1024 * 1024 - 1;

/** One setting to write: a key above and its text. */
struct SettingsEntry
{
    const char* key = "";
    juce::String value;
};

/** The data folder for a base folder: base / "Corvessa" / "Plinkwell"; empty for an empty base. */
juce::File dataFolderFor (const juce::File& base);

/** The data folder of this user, worked out once per process and never created here.
    Empty when the platform names no application-data folder: then nothing is read or written. */
juce::File userDataFolder();

/** userDataFolder() / "Settings.xml"; empty without a data folder. */
juce::File settingsFile();

/** The setting's text, or defaultValue when the file or the attribute is missing, the file is
    1 MiB or larger, unreadable or not a PKW_SETTINGS document. Reads the file on every call. */
juce::String getSetting (const juce::String& key, const juce::String& defaultValue);

/** Sets the entries, in order, on the settings read from the file (or on empty settings when it
    is unusable) and writes the file whole. Existing attributes keep their place. Failures are
    silent: nothing is written when the folder cannot be made or the write fails. */
void saveSettings (const std::vector<SettingsEntry>& entries);
