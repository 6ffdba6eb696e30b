#pragma once

#include "editor/updates/Checker.h"
#include "editor/updates/Release.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** True when a release of version is to be shown to a user of current who skipped skipped:
    the version is not empty, higher than current, and not the skipped one. */
bool shouldShowRelease (const juce::String& version, const juce::String& current, const juce::String& skipped);

/** True when the automatic update check is due at now (milliseconds since 1970), given the
    stored time of the last successful check: it is not due only when that text is 1 to 15
    decimal digits (blanks at the ends aside) naming a time after 1970, not after now and less
    than 24 hours before it. */
bool isUpdateCheckDue (const juce::String& lastCheck, juce::int64 now);

/** The main panel's part in the update check: the stored release at start, the daily automatic
    check, the check on demand, and the banner's three buttons. It shows and opens things only
    through the callbacks its owner binds. */
class UpdateFlow
{
public:
    UpdateFlow() = default;

    /** Shows the banner with this text, in front. */
    std::function<void (const juce::String& text)> showBanner;
    /** Hides the banner. */
    std::function<void()> hideBanner;
    /** Opens an address in the web browser. */
    std::function<void (const juce::URL&)> openUrl;
    /** Shows a message box over the owner. */
    std::function<void (const juce::String& title, const juce::String& message)> showMessage;

    /** Shows the release that an earlier successful check stored, when it is newer and not skipped. */
    void showCachedRelease();
    /** Asks for an update check 3000 ms from now, unless switched off or done in the last 24 hours. */
    void scheduleAutomaticCheck();
    /** Queues a check on the shared checker. An interactive one (the gear menu's) starts a fresh
        request and always answers: with the banner, else with a message box. */
    void requestUpdateCheck (bool interactive);
    /** A check's result: stores a successful one's release and time, whether or not the flow
        still exists, then shows the banner or, when interactive, a message. An answer that names
        no usable version counts as a failed check. */
    static void onUpdateCheckResult (juce::WeakReference<UpdateFlow> flow, bool interactive,
                                     bool ok, const pkw::updates::Release& release);
    void showUpdateBanner (const pkw::updates::Release& release);
    /** DOWNLOAD: opens the release's Windows download, else its page, else the maker's site. */
    void downloadRelease();
    /** LATER: hides the banner; the stored release shows again at the next panel start. */
    void dismissUpdateBanner();
    /** SKIP: stores the release's version as skipped and hides the banner. */
    void skipRelease();

    const pkw::updates::Release& getLatestRelease() const noexcept { return latestRelease; }

private:
    /** Runs an action once, some time after it was started; it ends with its owner, so a flow
        that is gone leaves no call behind (JUCE's own delayed call would wait out its delay). */
    struct DelayedCall : private juce::Timer
    {
        void start (int milliseconds, std::function<void()> call)
        {
            action = std::move (call);
            startTimer (milliseconds);
        }

    private:
        void timerCallback() override
        {
            stopTimer();

            if (action)
                action();
        }

        std::function<void()> action;
    };

    void hide();

    pkw::updates::Release latestRelease;
    std::shared_ptr<pkw::updates::Checker> updateChecker = pkw::updates::Checker::getShared();
    DelayedCall automaticCheck;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateFlow)
    JUCE_DECLARE_NON_COPYABLE (UpdateFlow)
};
