// The main panel's part in the update check: the stored release at start, the daily
// automatic check, the check on demand, and the banner's three buttons.

#include "editor/Launcher.h"
#include "editor/MainPanel.h"
#include "editor/UpdateFlow.h"

#include "editor/updates/MakerSite.h"
#include "model/SettingsStore.h"
#include "model/Version.h"

namespace
{
using pkw::updates::Release;

constexpr int automaticCheckDelayMs = 3000;
// The product is worked out as int and comes to 86,400,000, well within its range.
constexpr juce::int64 dayMs = 24 * 60 * 60 * 1000;
// Milliseconds since 1970 need 13 digits until the year 2286; 15 leave room and never overflow.
constexpr int maxStoredTimeDigits = 15;

const juce::String updatesTitle = "Plinkwell updates";
} // namespace

// An empty version means there is no release to show. A skip hides only the equal version: with
// 1.2.0 running and 1.3.0 skipped, 1.3.0 stays hidden but 1.4.0 shows.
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

    // Text that can't be a stored time counts as never checked. A minus sign fails the digit test
    // too, so the number read below is never negative.
    if (text.isEmpty() || text.length() > maxStoredTimeDigits || ! text.containsOnly ("0123456789"))
        return true;

    const auto last = text.getLargeIntValue();
    // A time later than now, as after the clock was set back, makes a check due; otherwise none
    // would run until the clock caught up. A check 23 hours old (82,800,000 ms) still counts as
    // recent, one exactly 24 hours old doesn't.
    const auto checkedRecently = last > 0 && last <= now && now - last < dayMs;
    return ! checkedRecently;
}

MainPanel::Desktop MainPanel::systemDesktop()
{
    return {
        [] (const juce::URL& url) { openInBrowser (url); },
        [] (const juce::File& file) { revealInFileManager (file); },
        [] (juce::Component* owner, const juce::String& title, const juce::String& message)
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message, "OK", owner);
        }
    };
}

void MainPanel::showCachedRelease()
{
    // The four strings fill Release by position, so a swapped pair would still compile. They are
    // sanitised before the version is compared.
    const auto stored = Release { getSetting (SettingsKey::latestVersion, {}),
                                  getSetting (SettingsKey::latestPage, {}),
                                  getSetting (SettingsKey::latestMac, {}),
                                  getSetting (SettingsKey::latestWindows, {}) }.sanitised();
    const auto skipped = getSetting (SettingsKey::skippedVersion, {});

    if (shouldShowRelease (stored.version, productVersion, skipped))
        showUpdateBanner (stored);
}

void MainPanel::scheduleAutomaticCheck()
{
    // A missing setting counts as on; only the exact text 0 switches the check off.
    if (getSetting (SettingsKey::autoUpdateCheck, "1") == "0")
        return;

    if (! isUpdateCheckDue (getSetting (SettingsKey::lastUpdateCheck, {}), juce::Time::currentTimeMillis()))
        return;

    juce::Component::SafePointer<MainPanel> panel (this);
    // Calling this again during the delay replaces the action and restarts the countdown, so one
    // check results, not two.
    automaticCheck.start (automaticCheckDelayMs, [panel]
    {
        if (panel != nullptr)
            panel->requestUpdateCheck (false);
    });
}

void MainPanel::requestUpdateCheck (bool interactive)
{
    juce::Component::SafePointer<MainPanel> panel (this);
    auto callback = [panel, interactive] (bool ok, const Release& release)
    {
        onUpdateCheckResult (panel, interactive, ok, release);
    };

    // The user asked: a request that a slow server holds open gives way to a new one, whose
    // result every waiting panel gets. An automatic check shares the request under way.
    if (interactive)
        updateChecker->restartCheck (std::move (callback));
    else
        updateChecker->check (std::move (callback));
}

void MainPanel::onUpdateCheckResult (juce::Component::SafePointer<MainPanel> panel, bool interactive,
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

    if (panel == nullptr)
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
        panel->showUpdateBanner (release);
        return;
    }

    if (! interactive)
        return;

    const auto message = ok ? "Plinkwell " + juce::String (productVersion) + " is the latest version."
                            : "Couldn't reach " + pkw::updates::makerSiteName()
                                  + ". Check your internet connection and try again.";

    if (panel->desktop.showMessage)
        panel->desktop.showMessage (panel.getComponent(), updatesTitle, message);
}

void MainPanel::showUpdateBanner (const Release& release)
{
    // Cleaned again here, so that whatever the caller passes, the banner opens only clean addresses.
    latestRelease = release.sanitised();
    // latestRelease is set before the banner appears, because downloadRelease() and skipRelease()
    // act on it. The text uses its sanitised version, not the caller's.
    banner.setText ("Plinkwell " + latestRelease.version + " is out.");
    banner.setVisible (true);
    // False brings the banner forward without taking the keyboard focus.
    banner.toFront (false);
    banner.repaint();
}

void MainPanel::downloadRelease()
{
    auto address = latestRelease.downloadUrl();

    if (address.isEmpty())
        address = pkw::updates::makerSiteUrl();

    // Unparsed, so that the browser gets the address exactly as the service wrote it; parsing
    // would decode and re-encode its query.
    if (desktop.openUrl)
        desktop.openUrl (juce::URL::createWithoutParsing (address));

    banner.setVisible (false);
}

void MainPanel::dismissUpdateBanner()
{
    banner.setVisible (false);
}

void MainPanel::skipRelease()
{
    // One skipped version is kept, so skipping a later release replaces the earlier entry.
    saveSettings ({ { SettingsKey::skippedVersion, latestRelease.version } });
    banner.setVisible (false);
}
