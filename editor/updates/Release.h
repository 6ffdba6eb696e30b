#pragma once

#include <juce_core/juce_core.h>

namespace pkw::updates
{

/** The newest release as the update service reports it. Any field that fails its rule in
    sanitised() is empty; a default Release has four empty fields. */
struct Release
{
    juce::String version; // digits and dots, at least one dot, at most 20 characters
    juce::String page;    // the release's web page: an https address of at most 500 characters
    juce::String mac;     // download for macOS, as page
    juce::String windows; // download for Windows, as page

    /** The cleaned copy: fields trimmed, then each one that breaks its rule emptied. */
    Release sanitised() const;

    /** windows when it is not empty, else page. */
    juce::String downloadUrl() const;

    bool operator== (const Release&) const = default;
};

/** True when address may be opened: it begins with "https://" (ignoring case), has at most
    500 characters and holds no blank, control character, double quote, angle bracket,
    backquote or backslash. */
bool isCleanAddress (const juce::String& address);

/** True when version consists of digits and dots only, holds at least one dot and has at
    most 20 characters. */
bool isCleanVersion (const juce::String& version);

/** The release in the service's answer: the JSON object under key in the root object, its
    members "version", "page", "mac" and "windows" read as text and cleaned. Text that is not
    JSON, nests deeper than the JSON guard allows, or lacks that object gives an empty Release. */
Release parseRelease (const juce::String& text, const juce::String& key);

/** The release in the body of the service's answer, as its bytes arrived: read as text the way
    JUCE reads a text stream (a byte-order mark skipped, a body that is not UTF-8 taken as
    Windows-1252, so that one stray byte cannot empty the answer), then parseRelease with the
    product key "plinkwell". */
Release releaseFromBody (const void* data, size_t size);

/** -1, 0 or 1 as version a is lower than, equal to or higher than b. Both are trimmed and
    split at every dot; parts are compared from the left as decimal integers read from their
    start (blanks and a sign allowed, no digits read as 0), a missing part counting 0. So
    1.0.2 equals 1.0.2.0 and 1.0.10 is higher than 1.0.9. */
int compareVersions (const juce::String& a, const juce::String& b);

} // namespace pkw::updates
