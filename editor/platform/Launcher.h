#pragma once

#include <juce_core/juce_core.h>

/** Hands files, folders and web addresses to the desktop's own programs (file manager, default
    browser) without a shell anywhere between: a path or an address from outside, a folder
    named "$(id)" say, always arrives as exactly one argument and is never read as a command.
    Each call returns at once; false when nothing could be started. */

/** Opens a path or an address with the desktop's opener: xdg-open on Linux, the shell's
    ShellExecute on Windows. */
bool openWithDesktop (const juce::String& pathOrAddress);

/** Shows a file or folder in the file manager: on Windows an Explorer window with it selected;
    on Linux, where no common way selects an item, the folder itself or the folder holding the
    file. */
bool revealInFileManager (const juce::File& fileOrFolder);

/** Opens a web address in the default browser. */
bool openInBrowser (const juce::URL& address);
