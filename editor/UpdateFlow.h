#pragma once

#include <juce_core/juce_core.h>

/** The two rules of the main panel's update flow. */

/** True when a release of version is to be shown to a user of current who skipped skipped:
    the version is not empty, higher than current, and not the skipped one. */
bool shouldShowRelease (const juce::String& version, const juce::String& current, const juce::String& skipped);

/** True when the automatic update check is due at now (milliseconds since 1970), given the
    stored time of the last successful check: it is not due only when that text is 1 to 15
    decimal digits (blanks at the ends aside) naming a time after 1970, not after now and less
    than 24 hours before it. */
bool isUpdateCheckDue (const juce::String& lastCheck, juce::int64 now);
