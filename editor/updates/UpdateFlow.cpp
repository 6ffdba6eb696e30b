#include "editor/updates/UpdateFlow.h"

#include "editor/updates/MakerSite.h"
#include "model/SettingsStore.h"
#include "model/Version.h"

namespace
{
using pkw::updates::Release;

constexpr int automaticCheckDelayMs = 3000;
constexpr juce::int64 dayMs = 24 * 60 * 60 * 1000;
// Milliseconds since 1970 need 13 digits until the year 2286; 15 leave room and never overflow.
constexpr int maxStoredTimeDigits = 15;

const juce::String updatesTitle = "Plinkwell updates";
} // namespace

bool shouldShowRelease (const juce::String& version, const juce::String& current, const juce::String& skipped)
{
    using pkw::updates::compareVersions;

    return version.isNotEmpty()
        && compareVersions (version, current) > 0
        && (skipped.isEmpty() || compareVersions (version, skipped) != 0);
}

bool isUpdateCheckDue (const juce::String& lastCheck, juce::int64 now)
{
    const auto text = lastCheck.trim();

    if (text.isEmpty() || text.length() > maxStoredTimeDigits || ! text.containsOnly ("0123456789"))
        return true;

    const auto last = text.getLargeIntValue();
    const auto checkedRecently = last > 0 && last <= now && now - last < dayMs;
    return ! checkedRecently;
}

void UpdateFlow::showCachedRelease()
{
    const auto stored = Release { getSetting (SettingsKey::latestVersion, {}),
                                  getSetting (SettingsKey::latestPage, {}),
                                  getSetting (SettingsKey::latestMac, {}),
                                  getSetting (SettingsKey::latestWindows, {}) }.sanitised();
    const auto skipped = getSetting (SettingsKey::skippedVersion, {});

    if (shouldShowRelease (stored.version, productVersion, skipped))
        showUpdateBanner (stored);
}

void UpdateFlow::scheduleAutomaticCheck()
{
    if (getSetting (SettingsKey::autoUpdateCheck, "1") == "0")
        return;

    if (! isUpdateCheckDue (getSetting (SettingsKey::lastUpdateCheck, {}), juce::Time::currentTimeMillis()))
        return;

    automaticCheck.start (automaticCheckDelayMs, [this] { requestUpdateCheck (false); });
}

void UpdateFlow::requestUpdateCheck (bool interactive)
{
    auto callback = [flow = juce::WeakReference<UpdateFlow> (this), interactive] (bool ok, const Release& release)
    {
        onUpdateCheckResult (flow, interactive, ok, release);
    };

    // The user asked: a request that a slow server holds open gives way to a new one, whose
    // result every waiting panel gets. An automatic check shares the request under way.
    if (interactive)
        updateChecker->restartCheck (std::move (callback));
    else
        updateChecker->check (std::move (callback));
}

void UpdateFlow::onUpdateCheckResult (juce::WeakReference<UpdateFlow> flow, bool interactive,
                                      bool ok, const Release& release)
{
    // An answer that names no usable version (a portal's page, a broken or truncated body)
    // tells nothing: it counts as a failed check, so it never replaces a release stored
    // earlier and is never reported as "the latest version".
    ok = ok && release.version.isNotEmpty();

    // A failed check stores nothing, so the next panel start tries again.
    if (ok)
        saveSettings ({ { SettingsKey::lastUpdateCheck, juce::String (juce::Time::currentTimeMillis()) },
                        { SettingsKey::latestVersion, release.version },
                        { SettingsKey::latestPage, release.page },
                        { SettingsKey::latestMac, release.mac },
                        { SettingsKey::latestWindows, release.windows } });

    if (flow == nullptr)
        return;

    bool show = false;

    if (ok)
    {
        // A check on demand shows a newer release even when the user skipped it.
        const auto skipped = interactive ? juce::String() : getSetting (SettingsKey::skippedVersion, {});
        show = shouldShowRelease (release.version, productVersion, skipped);
    }

    if (show)
    {
        flow->showUpdateBanner (release);
        return;
    }

    if (! interactive)
        return;

    const auto message = ok ? "Plinkwell " + juce::String (productVersion) + " is the latest version."
                            : "Couldn't reach " + pkw::updates::makerSiteName()
                                  + ". Check your internet connection and try again.";

    if (flow->showMessage)
        flow->showMessage (updatesTitle, message);
}

void UpdateFlow::showUpdateBanner (const Release& release)
{
    // Cleaned again here, so that whatever the caller passes, the banner opens only clean addresses.
    latestRelease = release.sanitised();

    if (showBanner)
        showBanner ("Plinkwell " + latestRelease.version + " is out.");
}

void UpdateFlow::downloadRelease()
{
    auto address = latestRelease.downloadUrl();

    if (address.isEmpty())
        address = pkw::updates::makerSiteUrl();

    // Unparsed, so that the browser gets the address exactly as the service wrote it; parsing
    // would decode and re-encode its query.
    if (openUrl)
        openUrl (juce::URL::createWithoutParsing (address));

    hide();
}

void UpdateFlow::dismissUpdateBanner()
{
    hide();
}

void UpdateFlow::skipRelease()
{
    saveSettings ({ { SettingsKey::skippedVersion, latestRelease.version } });
    hide();
}

void UpdateFlow::hide()
{
    if (hideBanner)
        hideBanner();
}
