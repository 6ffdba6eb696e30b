// The instrument's data folder on Windows: the shell's roaming application-data folder (what
// Windows also hands every process as %APPDATA%), then Corvessa\Plinkwell, and the settings
// file written and read back there.
//
// Prints one PASS or FAIL line per check and exits non-zero when any check failed.

#include "CheckReport.h"
#include "model/AppDataFolder.h"
#include "model/SettingsStore.h"

#include <windows.h>

int main()
{
    CheckReport report;
    const auto check = [&report] (bool ok, const juce::String& what) { return report.check (ok, what); };

    wchar_t environment[MAX_PATH] = {};
    const auto length = GetEnvironmentVariableW (L"APPDATA", environment, MAX_PATH);

    if (check (length > 0 && length < MAX_PATH, "Windows names %APPDATA%"))
    {
        const auto expected = juce::File (juce::String (environment));
        const auto base = applicationDataFolder();

        check (base == expected, "the base folder is %APPDATA% (" + base.getFullPathName() + ")");
        check (base.isDirectory(), "the base folder exists");

        const auto folder = userDataFolder();
        check (folder == expected.getChildFile ("Corvessa").getChildFile ("Plinkwell"),
               "the data folder is %APPDATA%\\Corvessa\\Plinkwell (" + folder.getFullPathName() + ")");

        // A run on a used prefix must not find an earlier run's file.
        folder.getParentDirectory().deleteRecursively();

        saveSettings ({ { SettingsKey::skin, "Windows check" } });
        check (settingsFile() == folder.getChildFile ("Settings.xml") && settingsFile().existsAsFile(),
               "saving a setting writes Settings.xml in the data folder");
        check (getSetting (SettingsKey::skin, "missing") == "Windows check", "the setting reads back");

        folder.getParentDirectory().deleteRecursively();
    }

    return report.finish();
}
