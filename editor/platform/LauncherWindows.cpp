#include "editor/platform/Launcher.h"

// On Windows JUCE passes the path or address to ShellExecuteEx as one string of its own, which
// no command interpreter reads.
bool openWithDesktop (const juce::String& pathOrAddress)
{
    return juce::Process::openDocument (pathOrAddress, {});
}

bool revealInFileManager (const juce::File& fileOrFolder)
{
    if (! fileOrFolder.exists())
        return false;

    fileOrFolder.revealToUser();
    return true;
}

bool openInBrowser (const juce::URL& address)
{
    return address.launchInDefaultBrowser();
}
