#include "model/AppDataFolder.h"

// JUCE resolves this to ~/.config (or the XDG folder named in ~/.config/user-dirs.dirs).
juce::File applicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
