#pragma once

#include <juce_core/juce_core.h>

/** The platform's per-user application-data folder, the base of the instrument's data folder.
    One implementation file per platform. */

/** The folder as the platform reports it, without creating it; an empty File when the
    platform cannot say. Asks again on every call. */
juce::File applicationDataFolder();
