#include "editor/platform/Trash.h"

bool moveFileToTrash (const juce::File& file)
{
    // JUCE's Windows implementation hands the file to the shell's recycle bin.
    return file.existsAsFile() && file.moveToTrash();
}
