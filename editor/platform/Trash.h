#pragma once

#include <juce_core/juce_core.h>

/** Moves a file to the desktop's trash (the recycle bin on Windows, the freedesktop home trash
    on Linux), from where the file manager can put it back. False, leaving the file where it
    is, when the trash cannot take it. */
bool moveFileToTrash (const juce::File& file);
