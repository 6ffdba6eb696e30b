#include "kits/DataFolderTestKit.h"
#include "kits/LocalHttpServer.h"
#include "kits/UpdateTestKit.h"

#include "editor/panel/MainPanel.h"
#include "editor/updates/UpdateFlow.h"
#include "editor/updates/MakerSite.h"
#include "engine/PlinkwellProcessor.h"
#include "model/SettingsStore.h"
#include "model/Version.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

namespace
{
using pkw::updates::Checker;
using pkw::updates::Release;

constexpr juce::int64 hourMs = 60 * 60 * 1000;
constexpr juce::int64 dayMs = 24 * hourMs;

const juce::String latestMessage = "Plinkwell " + juce::String (productVersion) + " is the latest version.";
const juce::String unreachableMessage =
    "Couldn't reach corvessa.example. Check your internet connection and try again.";

UpdateBanner* bannerOf (MainPanel& panel)
{
    for (auto* child : panel.getChildren())
        if (auto* banner = dynamic_cast<UpdateBanner*> (child))
            return banner;

    return nullptr;
}

bool bannerShown (MainPanel& panel)
{
    auto* banner = bannerOf (panel);
    return banner != nullptr && banner->isVisible();
}

juce::TextButton* bannerButton (MainPanel& panel, const juce::String& text)
{
    for (auto* child : bannerOf (panel)->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}

/** Settings in the temporary HOME, the process's shared checker pointed at a server of the
    test's own on 127.0.0.1, and panels whose browser and message boxes are only recorded. */
class UpdateFlow : public DataFolderTest
{
protected:
    struct Message
    {
        juce::Component* owner;
        juce::String title, text;
    };

    void SetUp() override
    {
        DataFolderTest::SetUp();
        ASSERT_TRUE (server.isListening());
        checker = Checker::getShared();
        checker->setRequestUrl (server.url ("/wp-json/zell/v1/latest"));
    }

    void TearDown() override
    {
        panels.clear();
        checker.reset();
        DataFolderTest::TearDown();
    }

    MainPanel& openPanel()
    {
        auto panel = std::make_unique<MainPanel> (processor);
        panel->setBounds (0, 0, MainPanel::canvasWidth, MainPanel::canvasHeight);
        panel->desktop.openUrl = [this] (const juce::URL& url) { opened.push_back (url.toString (true)); };
        panel->desktop.revealFile = [] (const juce::File&) { ADD_FAILURE() << "nothing here shows a file"; };
        panel->desktop.showMessage = [this] (juce::Component* owner, const juce::String& title, const juce::String& text)
        {
            messages.push_back ({ owner, title, text });
        };
        panels.push_back (std::move (panel));
        return *panels.back();
    }

    void answer (int status, const std::string& body)
    {
        const std::lock_guard<std::mutex> lock (answerMutex);
        currentAnswer = { status, body };
    }

    /** Asks for a check on demand and waits for its banner or message. */
    void checkNow (MainPanel& panel)
    {
        const auto before = messages.size();
        panel.getUpdateFlow().requestUpdateCheck (true);
        ASSERT_TRUE (LocalHttpServer::pumpUntil ([&] { return messages.size() > before || bannerShown (panel); }));
    }

    static void store (const std::vector<SettingsEntry>& entries) { saveSettings (entries); }
    static juce::String setting (const char* key) { return getSetting (key, "<absent>"); }

    std::mutex answerMutex;
    LocalHttpServer::Response currentAnswer { 200, answerFor ("1.0.9") };
    LocalHttpServer server { [this] (const auto&)
    {
        const std::lock_guard<std::mutex> lock (answerMutex);
        return currentAnswer;
    } };

    std::shared_ptr<Checker> checker;
    PlinkwellProcessor processor;
    std::vector<std::unique_ptr<MainPanel>> panels;
    std::vector<juce::String> opened;
    std::vector<Message> messages;
};

//==============================================================================
TEST (UpdateRules, ReleaseIsShownWhenNewerThanThisOneAndNotSkipped)
{
    const struct { const char* version; const char* skipped; bool shown; } cases[] {
        { "1.0.3", "", true },
        { "1.0.10", "", true },
        { "1.0.2", "", false },
        { "1.0.2.0", "", false },
        { "1.0.1", "", false },
        { "", "", false },
        { "1.0.5", "1.0.5", false },
        { "1.0.5", "1.0.5.0", false },
        { "1.0.6", "1.0.5", true },
        { "1.0.5", "garbage", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.version) + " skipped " + c.skipped);
        EXPECT_EQ (shouldShowRelease (c.version, "1.0.2", c.skipped), c.shown);
    }
}

TEST (UpdateRules, CheckIsDueUnlessASuccessfulOneWasLessThanADayAgo)
{
    constexpr juce::int64 now = 1'700'000'000'000;

    const struct { const char* what; juce::String stored; bool due; } cases[] {
        { "never checked", "", true },
        { "an hour ago", juce::String (now - hourMs), false },
        { "an hour ago, with blanks", " " + juce::String (now - hourMs) + "\n", false },
        { "just now", juce::String (now), false },
        { "a millisecond short of a day", juce::String (now - dayMs + 1), false },
        { "exactly a day ago", juce::String (now - dayMs), true },
        { "a week ago", juce::String (now - 7 * dayMs), true },
        { "in the future", juce::String (now + 1), true },
        { "zero", "0", true },
        { "negative", juce::String (-(now - hourMs)), true },
        { "not digits", "yesterday", true },
        { "digits and letters", juce::String (now - hourMs) + "x", true },
        { "a fraction", juce::String (now - hourMs) + ".5", true },
        { "sixteen digits", "0" + juce::String (now - hourMs).paddedLeft ('0', 15), true },
        { "fifteen digits", juce::String (now - hourMs).paddedLeft ('0', 15), false },
        { "huge text", juce::String::repeatedString ("9", 500000), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (isUpdateCheckDue (c.stored, now), c.due);
    }
}

//==============================================================================
TEST_F (UpdateFlow, StoredReleaseShowsItsBannerAtPanelStartWhenNewerAndNotSkipped)
{
    const auto huge = juce::String::repeatedString ("1.", 200000);

    const struct
    {
        const char* what;
        juce::String version, skipped;
        std::optional<juce::String> text; // the banner's text, or none shown
    } cases[] {
        { "nothing stored", {}, {}, std::nullopt },
        { "newer", "1.0.3", {}, "Plinkwell 1.0.3 is out." },
        { "newer, stored with blanks", " 1.0.10 ", {}, "Plinkwell 1.0.10 is out." },
        { "this version", productVersion, {}, std::nullopt },
        { "this version, written longer", juce::String (productVersion) + ".0", {}, std::nullopt },
        { "older", "0.9", {}, std::nullopt },
        { "skipped", "1.0.5", "1.0.5", std::nullopt },
        { "newer than the skipped one", "1.0.6", "1.0.5", "Plinkwell 1.0.6 is out." },
        { "garbage skipped", "1.0.6", "<script>alert(1)</script>", "Plinkwell 1.0.6 is out." },
        { "huge skipped text", "1.0.6", huge, "Plinkwell 1.0.6 is out." },
        { "version with letters", "1.0.3b", {}, std::nullopt },
        { "markup for a version", "<b>9.9</b>", {}, std::nullopt },
        { "huge version text", huge, {}, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        removeCompanyFolder();

        if (c.version.isNotEmpty())
            store ({ { SettingsKey::autoUpdateCheck, "0" }, { SettingsKey::latestVersion, c.version },
                     { SettingsKey::skippedVersion, c.skipped } });
        else
            switchOffAutomaticUpdateCheck();

        auto& panel = openPanel();
        ASSERT_NE (bannerOf (panel), nullptr);
        EXPECT_EQ (bannerShown (panel), c.text.has_value());

        if (c.text)
        {
            EXPECT_EQ (bannerOf (panel)->getText(), *c.text);
            EXPECT_EQ (bannerOf (panel)->getBounds(), juce::Rectangle<int> (460, 6, 700, 50));
        }

        panels.clear();
    }

    // Showing the stored release asks nothing.
    EXPECT_EQ (server.requestCount(), 0u);
}

TEST_F (UpdateFlow, DownloadOpensTheWindowsFileElseThePageElseTheSiteAndNeverARefusedAddress)
{
    const juce::String page = "https://www.corvessa.example/plinkwell";
    const juce::String windows = "https://www.corvessa.example/dl/Plinkwell-1.0.3.exe";

    const struct { const char* what; juce::String windows, page, opened; } cases[] {
        { "windows file and page", windows, page, windows },
        { "page only", {}, page, page },
        { "neither", {}, {}, pkw::updates::makerSiteUrl() },
        { "javascript and file addresses", "javascript:alert(document.cookie)", "file:///etc/passwd", pkw::updates::makerSiteUrl() },
        { "plain http file", "http://www.corvessa.example/dl/Plinkwell.exe", page, page },
        { "a dollar, legal in an address", "https://x.example/dl?v=$1", page, "https://x.example/dl?v=$1" },
        { "backquote and backslash", "https://x.example/`id`", "https://x.example\\@evil.example/", pkw::updates::makerSiteUrl() },
        { "huge address", "https://x.example/" + juce::String::repeatedString ("a", 100000), page, page },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        opened.clear();
        store ({ { SettingsKey::autoUpdateCheck, "0" }, { SettingsKey::latestVersion, "1.0.3" },
                 { SettingsKey::latestPage, c.page }, { SettingsKey::latestMac, "https://x.example/mac.dmg" },
                 { SettingsKey::latestWindows, c.windows } });

        auto& panel = openPanel();
        ASSERT_TRUE (bannerShown (panel));
        bannerButton (panel, "DOWNLOAD")->onClick();

        EXPECT_EQ (opened, std::vector<juce::String> { c.opened });
        EXPECT_FALSE (bannerShown (panel));
        panels.clear();
    }
}

TEST_F (UpdateFlow, LaterHidesTheBannerAndStoresNothingSoTheNextPanelShowsItAgain)
{
    store ({ { SettingsKey::autoUpdateCheck, "0" }, { SettingsKey::latestVersion, "1.0.4" } });
    const auto before = readBytes (settingsFile());

    auto& first = openPanel();
    ASSERT_TRUE (bannerShown (first));
    bannerButton (first, "LATER")->onClick();
    EXPECT_FALSE (bannerShown (first));
    EXPECT_EQ (readBytes (settingsFile()), before);
    EXPECT_TRUE (opened.empty());

    EXPECT_TRUE (bannerShown (openPanel()));
}

TEST_F (UpdateFlow, SkipHidesThatVersionAtStartAndAfterAutomaticChecksButNotOnDemand)
{
    store ({ { SettingsKey::autoUpdateCheck, "0" }, { SettingsKey::latestVersion, "1.0.5" } });

    auto& first = openPanel();
    ASSERT_TRUE (bannerShown (first));
    bannerButton (first, "SKIP")->onClick();
    EXPECT_FALSE (bannerShown (first));
    EXPECT_EQ (setting (SettingsKey::skippedVersion), "1.0.5");

    auto& second = openPanel();
    EXPECT_FALSE (bannerShown (second));

    const juce::WeakReference<::UpdateFlow> safe (&second.getUpdateFlow());
    ::UpdateFlow::onUpdateCheckResult (safe, false, true, { "1.0.5", {}, {}, {} });
    EXPECT_FALSE (bannerShown (second));
    ::UpdateFlow::onUpdateCheckResult (safe, false, true, { "1.0.6", {}, {}, {} });
    EXPECT_TRUE (bannerShown (second));
    EXPECT_EQ (bannerOf (second)->getText(), "Plinkwell 1.0.6 is out.");

    // On demand, through the service: the skipped version shows all the same.
    store ({ { SettingsKey::latestVersion, "1.0.5" } });
    answer (200, answerFor ("1.0.5"));
    auto& third = openPanel();
    ASSERT_FALSE (bannerShown (third));
    checkNow (third);
    EXPECT_TRUE (bannerShown (third));
    EXPECT_EQ (bannerOf (third)->getText(), "Plinkwell 1.0.5 is out.");
    EXPECT_TRUE (messages.empty());
    EXPECT_EQ (setting (SettingsKey::skippedVersion), "1.0.5");
}

TEST_F (UpdateFlow, CheckOnDemandAnswersWithTheBannerOrAMessageAndStoresOnlySuccess)
{
    const struct
    {
        const char* what;
        int status;
        std::string body;
        bool refused;
        std::optional<juce::String> message; // none: the banner shows
        bool stored;
    } cases[] {
        { "newer release", 200, answerFor ("1.0.7"), false, std::nullopt, true },
        { "newer release after a byte-order mark", 200, "\xef\xbb\xbf" + answerFor ("1.0.7"), false, std::nullopt, true },
        { "newer release with a stray byte in its notes", 200,
          answerFor ("1.0.7").insert (15, "\"notes\": \"Fix\x96" "es\", "), false, std::nullopt, true },
        { "this release", 200, answerFor (productVersion), false, latestMessage, true },
        // Answers that name no usable version say nothing about releases: they leave the stored
        // one alone and are reported as a check that did not get through.
        { "no usable version", 200, "{}", false, unreachableMessage, false },
        { "a version breaking the rules", 200, answerFor ("1.0.7-beta"), false, unreachableMessage, false },
        { "a portal's page", 200, "<html><body>Sign in to the network</body></html>", false, unreachableMessage, false },
        { "an answer over 64 KiB", 200, std::string (64 * 1024, ' ') + answerFor ("1.0.7"), false, unreachableMessage, false },
        { "not found", 404, answerFor ("1.0.7"), false, unreachableMessage, false },
        { "server error", 500, "", false, unreachableMessage, false },
        { "connection refused", 200, answerFor ("1.0.7"), true, unreachableMessage, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        removeCompanyFolder();
        store ({ { SettingsKey::autoUpdateCheck, "0" }, { SettingsKey::latestVersion, "1.0.1" } });
        const auto before = readBytes (settingsFile());
        answer (c.status, c.body);
        checker->setRequestUrl (c.refused ? LocalHttpServer::refusedUrl() : server.url ("/wp-json/zell/v1/latest"));
        messages.clear();

        auto& panel = openPanel();
        const auto start = juce::Time::currentTimeMillis();
        checkNow (panel);

        EXPECT_EQ (bannerShown (panel), ! c.message.has_value());

        if (c.message)
        {
            ASSERT_EQ (messages.size(), 1u);
            EXPECT_EQ (messages[0].owner, &panel);
            EXPECT_EQ (messages[0].title, "Plinkwell updates");
            EXPECT_EQ (messages[0].text, *c.message);
        }
        else
        {
            EXPECT_EQ (bannerOf (panel)->getText(), "Plinkwell 1.0.7 is out.");
            EXPECT_TRUE (messages.empty());
        }

        if (c.stored)
        {
            const auto last = setting (SettingsKey::lastUpdateCheck);
            EXPECT_TRUE (last.containsOnly ("0123456789")) << last;
            EXPECT_GE (last.getLargeIntValue(), start);
            EXPECT_LE (last.getLargeIntValue(), juce::Time::currentTimeMillis());
            const auto release = pkw::updates::releaseFromBody (c.body.data(), c.body.size());
            EXPECT_EQ (setting (SettingsKey::latestVersion), release.version);
            EXPECT_EQ (setting (SettingsKey::latestPage), release.page);
            EXPECT_EQ (setting (SettingsKey::latestMac), release.mac);
            EXPECT_EQ (setting (SettingsKey::latestWindows), release.windows);
        }
        else
        {
            EXPECT_EQ (readBytes (settingsFile()), before);
        }

        panels.clear();
    }
}

TEST_F (UpdateFlow, CheckOnDemandIsNotKeptWaitingByARequestAServerHoldsOpen)
{
    switchOffAutomaticUpdateCheck();
    LocalHttpServer::Response silent;
    silent.neverAnswer = true;
    {
        const std::lock_guard<std::mutex> lock (answerMutex);
        currentAnswer = silent;
    }

    auto& panel = openPanel();
    panel.getUpdateFlow().requestUpdateCheck (false);
    ASSERT_TRUE (server.waitForRequests (1));

    answer (200, answerFor ("1.0.9"));
    checkNow (panel);
    EXPECT_TRUE (bannerShown (panel));
    EXPECT_EQ (bannerOf (panel)->getText(), "Plinkwell 1.0.9 is out.");
    EXPECT_TRUE (server.clientLeftUnanswered());
    EXPECT_EQ (server.requestCount(), 2u);
}

TEST_F (UpdateFlow, ResultAfterThePanelClosedOnlyStoresASuccessfulRelease)
{
    switchOffAutomaticUpdateCheck();
    LocalHttpServer::Response held { 200, answerFor ("1.0.8") };
    held.holdUntilReleased = true;
    {
        const std::lock_guard<std::mutex> lock (answerMutex);
        currentAnswer = held;
    }

    openPanel().getUpdateFlow().requestUpdateCheck (true);
    ASSERT_TRUE (server.waitForRequests (1));
    panels.clear();
    server.release();

    ASSERT_TRUE (LocalHttpServer::pumpUntil ([&] { return setting (SettingsKey::latestVersion) == "1.0.8"; }));
    EXPECT_TRUE (setting (SettingsKey::lastUpdateCheck).containsOnly ("0123456789"));
    pumpMessages (50);
    EXPECT_TRUE (messages.empty());

    // A failed result for a closed panel stores nothing.
    const auto before = readBytes (settingsFile());
    ::UpdateFlow::onUpdateCheckResult (nullptr, true, false, {});
    EXPECT_EQ (readBytes (settingsFile()), before);
}

TEST_F (UpdateFlow, AutomaticCheckRunsAfterPanelStartOnlyWhenSwitchedOnAndDue)
{
    const auto now = juce::Time::currentTimeMillis();

    const struct
    {
        const char* what;
        std::optional<juce::String> autoCheck, lastCheck;
        bool checks;
    } cases[] {
        { "first start", std::nullopt, std::nullopt, true },
        { "switched off", "0", std::nullopt, false },
        { "switched off, last check empty", "0", "", false },
        { "\"false\" leaves it on", "false", std::nullopt, true },
        { "empty leaves it on", "", std::nullopt, true },
        { "\" 0\" leaves it on", " 0", std::nullopt, true },
        { "checked an hour ago", std::nullopt, juce::String (now - hourMs), false },
        { "checked 25 hours ago", std::nullopt, juce::String (now - 25 * hourMs), true },
        { "last check in the future", std::nullopt, juce::String (now + dayMs), true },
        { "last check not digits", std::nullopt, "soon", true },
        { "last check huge", std::nullopt, juce::String::repeatedString ("7", 300000), true },
    };

    // Every panel reads its settings when it opens; all wait for their checks together.
    for (const auto& c : cases)
    {
        removeCompanyFolder();
        std::vector<SettingsEntry> entries;

        if (c.autoCheck)
            entries.push_back ({ SettingsKey::autoUpdateCheck, *c.autoCheck });
        if (c.lastCheck)
            entries.push_back ({ SettingsKey::lastUpdateCheck, *c.lastCheck });

        store (entries);
        ASSERT_FALSE (bannerShown (openPanel())) << c.what;
    }

    const auto checked = [&]
    {
        for (size_t i = 0; i < std::size (cases); ++i)
            if (cases[i].checks && ! bannerShown (*panels[i]))
                return false;

        return true;
    };

    ASSERT_TRUE (LocalHttpServer::pumpUntil (checked));
    pumpMessages (100);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].what);
        EXPECT_EQ (bannerShown (*panels[i]), cases[i].checks);
    }

    EXPECT_GE (server.requestCount(), 1u);
    EXPECT_TRUE (messages.empty());
    EXPECT_EQ (setting (SettingsKey::latestVersion), "1.0.9");
}

TEST_F (UpdateFlow, ClosingThePanelBeforeTheDelayEndsCancelsItsAutomaticCheck)
{
    openPanel();
    panels.clear();
    pumpMessages (3500);
    EXPECT_EQ (server.requestCount(), 0u);
}

TEST_F (UpdateFlow, BannerShowsOnlyCleanFieldsWhateverTheCallerPasses)
{
    switchOffAutomaticUpdateCheck();
    auto& panel = openPanel();
    panel.getUpdateFlow().showUpdateBanner ({ "1.0.3", "javascript:alert(1)", "file:///etc/passwd", "http://x.example/a.exe" });
    EXPECT_EQ (panel.getUpdateFlow().getLatestRelease(), (Release { "1.0.3", {}, {}, {} }));

    panel.getUpdateFlow().downloadRelease();
    EXPECT_EQ (opened, std::vector<juce::String> { pkw::updates::makerSiteUrl() });
}
} // namespace
