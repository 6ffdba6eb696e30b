/*
 * Derives the service address and the display name from one address set at build time. Each is
 * built on first use and kept, so the returned references stay valid while the program runs.
 */
#include "editor/updates/MakerSite.h"

// The one place the site comes from is the build (CMakeLists.txt), so no default here.
#ifndef PLINKWELL_MAKER_SITE_URL
 #error "PLINKWELL_MAKER_SITE_URL must be defined by the build"
#endif

namespace pkw::updates
{

const juce::String& makerSiteUrl()
{
    static const juce::String url (PLINKWELL_MAKER_SITE_URL);
    return url;
}

const juce::String& releaseInfoUrl()
{
    static const juce::String url = makerSiteUrl() + "/wp-json/zell/v1/latest";
    return url;
}

const juce::String& makerSiteName()
{
    static const juce::String name = siteNameOf (makerSiteUrl());
    return name;
}

juce::String siteNameOf (const juce::String& address)
{
    auto host = address.trim();

    // fromFirstOccurrenceOf gives empty text when nothing is found, hence the test.
    if (host.contains ("://"))
        host = host.fromFirstOccurrenceOf ("://", false, false);

    host = host.upToFirstOccurrenceOf ("/", false, false)
               .upToFirstOccurrenceOf ("?", false, false)
               .upToFirstOccurrenceOf ("#", false, false);

    if (host.contains ("@"))
        host = host.fromLastOccurrenceOf ("@", false, false);

    host = host.upToFirstOccurrenceOf (":", false, false);

    if (host.startsWithIgnoreCase ("www."))
        host = host.substring (4);

    return host;
}

} // namespace pkw::updates
