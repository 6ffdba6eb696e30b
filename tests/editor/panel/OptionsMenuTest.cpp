#include "kits/DataFolderTestKit.h"
#include "kits/LocalHttpServer.h"
#include "kits/UpdateTestKit.h"

#include "editor/panel/MainPanel.h"
#include "editor/panel/OptionsMenu.h"
#include "editor/PlinkwellEditor.h"
#include "editor/look/Skins.h"
#include "editor/updates/MakerSite.h"
#include "engine/PlinkwellProcessor.h"
#include "model/PresetLibrary.h"
#include "model/SettingsStore.h"
#include "model/Version.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using pkw::updates::Checker;

/** One entry of a menu as the user sees it. */
struct Entry
{
    juce::String text;
    int id = 0;
    bool ticked = false;
    bool enabled = false;
    bool header = false;
    bool separator = false;
    const juce::PopupMenu* subMenu = nullptr;
};

std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.text, item.itemID, item.isTicked, item.isEnabled, item.isSectionHeader,
                             item.isSeparator, item.subMenu.get() });
    }

    return entries;
}

const Entry* findEntry (const std::vector<Entry>& entries, int id)
{
    for (const auto& entry : entries)
        if (entry.id == id && ! entry.header && ! entry.separator)
            return &entry;

    return nullptr;
}

/** A panel whose browser, file manager and messages are only recorded, with the process's
    checker answered by a server of the test's own on 127.0.0.1. */
class OptionsMenu : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ASSERT_TRUE (server.isListening());
        checker = Checker::getShared();
        checker->setRequestUrl (server.url ("/wp-json/zell/v1/latest"));
        panel = makePanel();
    }

    void TearDown() override
    {
        panel.reset();
        checker.reset();
        theme::setSkin (0);
        DataFolderTest::TearDown();
    }

    std::unique_ptr<MainPanel> makePanel()
    {
        auto made = std::make_unique<MainPanel> (processor);
        made->setBounds (0, 0, MainPanel::canvasWidth, MainPanel::canvasHeight);
        made->desktop.openUrl = [this] (const juce::URL& url) { opened.push_back (url.toString (true)); };
        made->desktop.revealFile = [this] (const juce::File& file) { revealed.push_back (file); };
        made->desktop.showMessage = [this] (juce::Component*, const juce::String&, const juce::String& text)
        {
            messages.push_back (text);
        };
        made->onScaleChange = [this] (float scale) { scales.push_back (scale); };
        return made;
    }

    void choose (int id) { ::OptionsMenu::handleResult (&panel->getOptionsMenu(), id); }

    LocalHttpServer server { [] (const auto&) { return LocalHttpServer::Response { 200, answerFor ("1.0.7") }; } };
    std::shared_ptr<Checker> checker;
    PlinkwellProcessor processor;
    std::unique_ptr<MainPanel> panel;

    std::vector<juce::String> opened;
    std::vector<juce::File> revealed;
    std::vector<juce::String> messages;
    std::vector<float> scales;
};

//==============================================================================
TEST_F (OptionsMenu, HoldsTheHeaderTheTwoSubmenusTheUpdateItemsTheFolderAndTheSite)
{
    const auto entries = entriesOf (makeOptionsMenu());
    ASSERT_EQ (entries.size(), 9u);

    EXPECT_TRUE (entries[0].header);
    EXPECT_EQ (entries[0].text, "PLINKWELL " + juce::String (productVersion));
    EXPECT_EQ (entries[1].text, "Colour");
    EXPECT_NE (entries[1].subMenu, nullptr);
    EXPECT_EQ (entries[2].text, "Window size");
    EXPECT_NE (entries[2].subMenu, nullptr);
    EXPECT_TRUE (entries[3].separator);
    EXPECT_TRUE (entries[6].separator);

    const struct { size_t position; int id; const char* text; bool ticked; } items[] {
        { 4, OptionsMenuItem::checkForUpdatesNow, "Check for updates now", false },
        { 5, OptionsMenuItem::checkAutomatically, "Check for updates automatically", true },
        { 7, OptionsMenuItem::openPresetsFolder, "Open your presets folder", false },
        { 8, OptionsMenuItem::openMakerSite, "corvessa.example", false },
    };

    for (const auto& item : items)
    {
        SCOPED_TRACE (item.text);
        const auto& entry = entries[item.position];
        EXPECT_EQ (entry.id, item.id);
        EXPECT_EQ (entry.text, item.text);
        EXPECT_EQ (entry.ticked, item.ticked);
        EXPECT_TRUE (entry.enabled);
    }

    // Window sizes in order, none ticked, also at one of their own scales.
    const int percents[] { 60, 70, 80, 90, 100, 115, 130, 150 };
    PlinkwellEditor editor (processor);
    editor.setScale (1.15f);
    const auto sizes = entriesOf (*entriesOf (makeOptionsMenu())[2].subMenu);
    ASSERT_EQ (sizes.size(), std::size (percents));

    for (size_t i = 0; i < sizes.size(); ++i)
    {
        SCOPED_TRACE (percents[i]);
        EXPECT_EQ (sizes[i].id, 1000 + percents[i]);
        EXPECT_EQ (sizes[i].text, juce::String (percents[i]) + " %");
        EXPECT_FALSE (sizes[i].ticked);
        EXPECT_TRUE (sizes[i].enabled);
    }
}

TEST_F (OptionsMenu, ColourSubmenuListsTheSkinsAndTicksOnlyTheCurrentOne)
{
    for (const auto* skin : { "GRAPHITE", "OLIVE", "STEEL" })
    {
        SCOPED_TRACE (skin);
        theme::setSkin (theme::skinIndex (skin));
        const auto colours = entriesOf (*entriesOf (makeOptionsMenu())[1].subMenu);
        ASSERT_EQ ((int) colours.size(), theme::skinCount());

        for (int i = 0; i < theme::skinCount(); ++i)
        {
            EXPECT_EQ (colours[(size_t) i].id, 2000 + i);
            EXPECT_EQ (colours[(size_t) i].text, theme::skinNames()[i]);
            EXPECT_EQ (colours[(size_t) i].ticked, theme::skinNames()[i] == skin);
        }
    }

    theme::setSkin (theme::skinIndex ("OLIVE"));
    const auto colours = entriesOf (*entriesOf (makeOptionsMenu())[1].subMenu);
    EXPECT_TRUE (colours[4].ticked);
    EXPECT_EQ (colours[4].id, 2004);
}

TEST_F (OptionsMenu, AutomaticCheckItemIsTickedUnlessTheSettingIsExactlyZeroAndTogglesIt)
{
    const struct { const char* what; std::optional<juce::String> stored; bool ticked; const char* written; } cases[] {
        { "no settings file", std::nullopt, true, "0" },
        { "on", "1", true, "0" },
        { "off", "0", false, "1" },
        { "false", "false", true, "0" },
        { "empty", "", true, "0" },
        { "zero with a blank", " 0", true, "0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        removeCompanyFolder();

        if (c.stored)
            saveSettings ({ { SettingsKey::autoUpdateCheck, *c.stored } });

        EXPECT_EQ (findEntry (entriesOf (makeOptionsMenu()), OptionsMenuItem::checkAutomatically)->ticked, c.ticked);
        choose (OptionsMenuItem::checkAutomatically);
        EXPECT_EQ (getSetting (SettingsKey::autoUpdateCheck, "<absent>"), c.written);
        EXPECT_EQ (findEntry (entriesOf (makeOptionsMenu()), OptionsMenuItem::checkAutomatically)->ticked,
                   juce::String (c.written) != "0");
    }
}

TEST_F (OptionsMenu, SkinChoiceIsStoredAndRetintsThisPanelAtOnce)
{
    const auto surface = juce::Colour (0xff15171b);
    ASSERT_EQ (panel->getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), surface);

    choose (2009);
    EXPECT_EQ (theme::currentSkin(), 9);
    EXPECT_EQ (getSetting (SettingsKey::skin, {}), "PURPLE");
    EXPECT_EQ (panel->getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), theme::tint (surface));
    EXPECT_NE (theme::tint (surface), surface);

    // An id past the table takes the last skin.
    choose (2050);
    EXPECT_EQ (theme::currentSkin(), 10);
    EXPECT_EQ (getSetting (SettingsKey::skin, {}), "STEEL");
}

TEST_F (OptionsMenu, WindowSizeChoicesSetTheEditorsScale)
{
    for (const auto percent : optionsMenuWindowSizes)
        choose (OptionsMenuItem::windowSizeBase + percent);

    const std::vector<float> expected { 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.15f, 1.3f, 1.5f };
    ASSERT_EQ (scales.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ (scales[i], expected[i]);

    PlinkwellEditor editor (processor);
    ::OptionsMenu::handleResult (&editor.getPanel().getOptionsMenu(), 1115);
    EXPECT_FLOAT_EQ (editor.getScale(), 1.15f);
    EXPECT_EQ (editor.getWidth(), 1610);
    EXPECT_EQ (editor.getHeight(), 1035);

    // Without a bound editor the choice does nothing.
    panel->onScaleChange = nullptr;
    choose (1100);
    EXPECT_EQ (scales.size(), expected.size());
}

TEST_F (OptionsMenu, CheckNowAsksTheServiceAndAnswersWithTheBanner)
{
    choose (OptionsMenuItem::checkForUpdatesNow);
    ASSERT_TRUE (server.waitForRequests (1));
    ASSERT_TRUE (LocalHttpServer::pumpUntil ([&] { return getSetting (SettingsKey::latestVersion, {}) == "1.0.7"; }));
    pumpMessages (20);

    bool shown = false;

    for (auto* child : panel->getChildren())
        if (auto* banner = dynamic_cast<UpdateBanner*> (child))
            shown = banner->isVisible() && banner->getText() == "Plinkwell 1.0.7 is out.";

    EXPECT_TRUE (shown);
    EXPECT_TRUE (messages.empty());
}

TEST_F (OptionsMenu, PresetsFolderIsCreatedThenShownAndTheSiteIsOpened)
{
    ASSERT_FALSE (userDataFolder().exists());
    choose (OptionsMenuItem::openPresetsFolder);
    EXPECT_TRUE (presetsFolder().isDirectory());
    EXPECT_EQ (revealed, std::vector<juce::File> { presetsFolder() });

    choose (OptionsMenuItem::openPresetsFolder);
    EXPECT_EQ (revealed.size(), 2u) << "an existing folder is shown again";

    choose (OptionsMenuItem::openMakerSite);
    EXPECT_EQ (opened, std::vector<juce::String> { "https://www.corvessa.example" });
    EXPECT_TRUE (messages.empty());

    // A plain file where the data folder's parent should be: nothing can be created or shown.
    revealed.clear();
    removeCompanyFolder();
    writeBytes (userDataFolder().getParentDirectory(), "x");
    ASSERT_TRUE (userDataFolder().getParentDirectory().existsAsFile());
    choose (OptionsMenuItem::openPresetsFolder);
    EXPECT_TRUE (revealed.empty());
}

TEST_F (OptionsMenu, DismissedAndUnknownChoicesAndChoicesAfterTheEditorClosedDoNothing)
{
    const auto nothingHappened = [&]
    {
        EXPECT_FALSE (userDataFolder().exists()) << "no setting written, no folder made";
        EXPECT_EQ (theme::currentSkin(), 0);
        EXPECT_TRUE (opened.empty());
        EXPECT_TRUE (revealed.empty());
        EXPECT_TRUE (scales.empty());
        EXPECT_TRUE (messages.empty());
    };

    for (const auto id : { 0, 5, 999, -1, -2000 })
    {
        SCOPED_TRACE (id);
        choose (id);
        nothingHappened();
    }

    const juce::WeakReference<::OptionsMenu> closed (&panel->getOptionsMenu());
    panel.reset();

    for (const auto id : { OptionsMenuItem::checkForUpdatesNow, OptionsMenuItem::checkAutomatically,
                           OptionsMenuItem::openPresetsFolder, OptionsMenuItem::openMakerSite, 1115, 2009 })
    {
        SCOPED_TRACE (id);
        ::OptionsMenu::handleResult (closed, id);
        nothingHappened();
    }

    pumpMessages (100);
    EXPECT_EQ (server.requestCount(), 0u);
}
} // namespace
