#pragma once

#include <juce_core/juce_core.h>

/** The maker's web site: home page, update service and the name the editor shows for it.
    The host is fixed when the program is built (the CMake cache variable
    PLINKWELL_MAKER_SITE_URL); nothing changes it at run time. */
namespace pkw::updates
{

/** "https://" and the maker's web host: opened by the gear menu and, as a last resort, by
    the update banner's DOWNLOAD. */
const juce::String& makerSiteUrl();

/** makerSiteUrl() followed by the update service's path "/wp-json/zell/v1/latest". */
const juce::String& releaseInfoUrl();

/** The site's domain name: its host without the scheme, port or path and without a leading
    "www" label. The gear menu's site item and the "Couldn't reach" message show it. */
const juce::String& makerSiteName();

/** The domain name of any address, by the rule of makerSiteName. */
juce::String siteNameOf (const juce::String& address);

} // namespace pkw::updates
