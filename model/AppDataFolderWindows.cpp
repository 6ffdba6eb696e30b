#include "model/AppDataFolder.h"

#include <windows.h>
#include <shlobj.h>

// The user's roaming application-data folder (%APPDATA%), as the shell reports it. No owner
// window, since nothing here may show a dialog, and no creation: the caller makes its own
// folder below it.
juce::File applicationDataFolder()
{
    WCHAR path[MAX_PATH] = {};

    if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE) || path[0] == 0)
        return {};

    return juce::File (juce::String (path));
}
