#include "kits/BrowserTestKit.h"

#include "editor/look/Palette.h"
#include "model/ChordTypes.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace
{
const juce::String goldenRipple = "factory:Golden Ripple";

int countFactory (const std::vector<PresetInfo>& presets)
{
    int n = 0;

    for (const auto& preset : presets)
        n += preset.isFactory ? 1 : 0;

    return n;
}

std::set<juce::String> keysOf (const std::vector<PresetInfo>& presets)
{
    std::set<juce::String> keys;

    for (const auto& preset : presets)
        keys.insert (preset.key);

    return keys;
}

/** Moves one parameter off the preset, so that a preset applied again would show. */
void nudgeVolume (PlinkwellProcessor& processor)
{
    processor.setParameterValue (ParameterIndex::volume, processor.getParameterValue (ParameterIndex::volume) - 6.0f);
    ASSERT_TRUE (processor.isPresetModified());
}
} // namespace

TEST (PresetSubtitle, FactoryPresetsShowChordSymbolAndSourceOwnPresetsNothing)
{
    const auto middle = juce::String ("  ") + juce::String::charToString ((juce::juce_wchar) 0x00b7) + "  ";

    PresetInfo factory;
    factory.values = defaultParameterValues();
    EXPECT_EQ (presetSubtitle (factory), "m9" + middle + "ANALOG");

    factory.values[ParameterIndex::chord] = 18.0f; // the plain major triad, whose symbol is empty
    factory.values[ParameterIndex::source] = 4.0f;
    EXPECT_EQ (presetSubtitle (factory), "maj" + middle + "GLASS");

    factory.values[ParameterIndex::chord] = 99.0f; // out of range: the last chord type
    EXPECT_EQ (presetSubtitle (factory), juce::String (chordTypes().back().symbol) + middle + "GLASS");

    PresetInfo own = factory;
    own.isFactory = false;
    EXPECT_EQ (presetSubtitle (own), "");
}

TEST_F (BrowserTest, ShowingListsEveryPresetAndSelectsTheCurrentOneWithoutApplyingIt)
{
    ASSERT_EQ (processor.getPresetKey(), goldenRipple);
    writeOwnPreset ("Late Bus", "Techno");
    writeOwnPreset ("Fog Bank", "Other");
    nudgeVolume (processor);
    const auto volume = processor.getParameterValue (ParameterIndex::volume);
    int loaded = 0;
    browser->onLoaded = [&loaded] { ++loaded; };

    showBrowser();

    EXPECT_EQ (rows().size(), 124u);
    EXPECT_EQ (countFactory (rows()), 122);
    EXPECT_EQ (browser->getNumRows(), 124);
    ASSERT_GE (selectedRow(), 0);
    EXPECT_EQ (rows()[(size_t) selectedRow()].key, goldenRipple);
    EXPECT_EQ (processor.getParameterValue (ParameterIndex::volume), volume);
    EXPECT_TRUE (processor.isPresetModified());
    EXPECT_EQ (loaded, 0);
    EXPECT_TRUE (browser->hasKeyboardFocus (false));

    // The current row carries the gold dot at its right end; other rows do not.
    const auto dotAt = [this] (int row)
    {
        juce::Image image (juce::Image::ARGB, 1000, 28, true);
        juce::Graphics g (image);
        browser->paintListBoxItem (row, g, 1000, 28, false);
        return image.getPixelAt (984, 14);
    };
    EXPECT_EQ (dotAt (selectedRow()), theme::palette::gold);
    EXPECT_NE (dotAt (selectedRow() == 0 ? 1 : 0), theme::palette::gold);
}

TEST_F (BrowserTest, NameButtonAndBrowseShowTheBrowserOnTopAndItsChoicesReachTheHeader)
{
    EXPECT_FALSE (browser->isVisible());
    EXPECT_EQ (browser->getBounds(), juce::Rectangle<int> (60, 60, 1280, 780));

    for (const auto* way : { "name", "BROWSE" })
    {
        SCOPED_TRACE (way);
        browser->setVisible (false);

        if (juce::String (way) == "name")
            nameButton().onClick();
        else
            panelButton ({ 926, 15, 88, 32 }).onClick();

        EXPECT_TRUE (browser->isVisible());
        // Only the hidden tooltip window, always on top, may sit above it.
        const auto& children = panel->getChildren();
        const auto position = std::find (children.begin(), children.end(), browser);
        ASSERT_NE (position, children.end());
        EXPECT_TRUE (std::all_of (position + 1, children.end(), [] (auto* c) { return ! c->isVisible(); }));
        EXPECT_TRUE (browser->hasKeyboardFocus (false));
    }

    const auto row = rowOf (goldenRipple) + 1;
    browser->getList().selectRow (row);
    EXPECT_EQ (nameButton().getButtonText(), rows()[(size_t) row].name);

    processor.setParameterValue (ParameterIndex::volume, -20.0f);
    click ("CLOSE");
    EXPECT_EQ (nameButton().getButtonText(), rows()[(size_t) row].name + " *");
}

TEST_F (BrowserTest, FiltersAndCategoriesNarrowTheListAndNeverApplyAPreset)
{
    writeOwnPreset ("Late Bus", "Techno");
    writeOwnPreset ("Fog Bank", "Other");
    showBrowser();
    nudgeVolume (processor);

    const struct
    {
        const char* filter;
        const char* category;
        size_t expectedRows;
        int expectedFactory;
    } cases[] {
        { "FACTORY", "TECHNO", 15, 15 },
        { "MY PRESETS", "ALL CATEGORIES", 2, 0 },
        { "MY PRESETS", "TECHNO", 1, 0 },
        { "FAVORITES", "ALL CATEGORIES", 0, 0 },
        { "ALL", "TECHNO", 16, 15 },
        { "ALL", "ALL CATEGORIES", 124, 122 },
        { "FACTORY", "TECHNO", 15, 15 },
        { "FACTORY", "DUB TECHNO", 30, 30 }, // the current preset's row comes back, selected
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.filter) + " / " + c.category);
        click (c.filter);
        click (c.category);

        EXPECT_EQ (rows().size(), c.expectedRows);
        EXPECT_EQ (countFactory (rows()), c.expectedFactory);
        EXPECT_EQ (selectedRow(), rowOf (goldenRipple));

        for (auto* button : { buttonIn (*browser, c.filter), buttonIn (*browser, c.category) })
            EXPECT_TRUE (button->getToggleState());

        int lit = 0;
        for (auto* child : browser->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                lit += button->getToggleState() ? 1 : 0;
        EXPECT_EQ (lit, 3); // one filter, one category and CLOSE

        EXPECT_EQ (processor.getPresetKey(), goldenRipple);
        EXPECT_TRUE (processor.isPresetModified());
    }
}

TEST_F (BrowserTest, SearchMatchesNamesCategoriesAndFactorySubtitlesIgnoringCase)
{
    // An own preset whose sound uses the ANALOG source and a dub chord: a search never sees its values.
    processor.setParameterValue (ParameterIndex::source, 0.0f);
    processor.setParameterValue (ParameterIndex::chord, 29.0f);
    writeOwnPreset ("Plain", "Other");
    writeOwnPreset ("Ripple Tank", "Other");
    showBrowser();

    const auto symbolOf = [] (const PresetInfo& p)
    {
        return juce::String (chordTypes()[(size_t) juce::roundToInt (p.values[ParameterIndex::chord])].symbol);
    };

    const struct
    {
        const char* text;
        std::function<bool (const PresetInfo&)> mustBeListed;
        std::vector<const char*> names;
    } cases[] {
        { "ripple", [] (const PresetInfo&) { return false; },
          { "Cinder Ripple", "Golden Ripple", "Light Ripple", "Narrow Ripple", "Ripple Tank" } },
        { "  RIPPLE ", [] (const PresetInfo&) { return false; },
          { "Cinder Ripple", "Golden Ripple", "Light Ripple", "Narrow Ripple", "Ripple Tank" } },
        { "analog", [] (const PresetInfo& p) { return p.isFactory && juce::roundToInt (p.values[ParameterIndex::source]) == 0; }, {} },
        { "dub", [&] (const PresetInfo& p) { return p.category == "Dub Techno" || (p.isFactory && symbolOf (p).contains ("dub")); }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        search (c.text);
        const auto listed = keysOf (rows());

        std::set<juce::String> names;
        for (const auto& row : rows())
            names.insert (row.name);

        for (const auto* name : c.names)
            EXPECT_EQ (names.count (name), 1u) << name;

        for (const auto& preset : factoryPresets())
        {
            if (c.mustBeListed (preset))
            {
                EXPECT_EQ (listed.count (preset.key), 1u) << preset.name;
            }
        }

        EXPECT_EQ (listed.count (ownKey ("Other/Plain.pkwpreset")), 0u);
        EXPECT_LT (rows().size(), 124u);
        EXPECT_GT (rows().size(), 3u);
    }

    // "ripple" lists exactly the four factory presets and the own one: nothing else mentions it.
    search ("ripple");
    EXPECT_EQ (rows().size(), 5u);

    search ("no preset is called this");
    EXPECT_TRUE (rows().empty());
    EXPECT_EQ (selectedRow(), -1);
}

TEST_F (BrowserTest, StarsAddAndRemoveFavouritesAndClicksApplyOnlyANewRow)
{
    showBrowser();
    nudgeVolume (processor);

    // A click on the current, selected row's name applies nothing again.
    clickRow (selectedRow(), 200.0f);
    EXPECT_TRUE (processor.isPresetModified());

    // The name of another row: applied, no favourite.
    const auto other = selectedRow() + 1;
    const auto otherKey = rows()[(size_t) other].key;
    clickRow (other, 200.0f);
    EXPECT_EQ (processor.getPresetKey(), otherKey);
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_TRUE (loadFavorites().isEmpty());

    // Its star: a favourite in the file, shown under FAVORITES.
    clickRow (other, 20.0f);
    EXPECT_EQ (loadFavorites(), juce::StringArray (otherKey));
    const auto thirdKey = rows()[(size_t) other + 1].key;
    clickRow (other + 1, 20.0f); // a star on an unselected row also selects, and so applies, it
    EXPECT_EQ (processor.getPresetKey(), thirdKey);
    EXPECT_EQ (loadFavorites(), juce::StringArray (otherKey, thirdKey));

    click ("FAVORITES");
    ASSERT_EQ (rows().size(), 2u);

    // Under FAVORITES a star click takes the row away at once.
    clickRow (rowOf (otherKey), 20.0f);
    EXPECT_EQ (loadFavorites(), juce::StringArray (thirdKey));
    ASSERT_EQ (rows().size(), 1u);
    EXPECT_EQ (rows()[0].key, thirdKey);
}

TEST_F (BrowserTest, TheHeadersStarAndArrowsReachTheOpenBrowserAtOnce)
{
    showBrowser();
    click ("FAVORITES");
    ASSERT_TRUE (rows().empty());
    auto& star = panelButton ({ 848, 15, 30, 32 });

    star.onClick();
    ASSERT_EQ (rows().size(), 1u);
    EXPECT_EQ (rows()[0].key, goldenRipple);
    EXPECT_EQ (selectedRow(), 0);

    // The next preset becomes current: the row of the one it left loses its gold dot.
    const auto dotAt = [this] (int row)
    {
        juce::Image image (juce::Image::ARGB, 1000, 28, true);
        juce::Graphics g (image);
        browser->paintListBoxItem (row, g, 1000, 28, false);
        return image.getPixelAt (984, 14);
    };
    EXPECT_EQ (dotAt (0), theme::palette::gold);
    panelButton ({ 882, 15, 30, 32 }).onClick();
    EXPECT_NE (processor.getPresetKey(), goldenRipple);
    EXPECT_NE (dotAt (0), theme::palette::gold);

    star.onClick(); // the new current preset
    EXPECT_EQ (rows().size(), 2u);
    EXPECT_EQ (keysOf (rows()), (std::set<juce::String> { goldenRipple, processor.getPresetKey() }));
}

TEST_F (BrowserTest, ArrowKeysFromNoSelectionSelectAndApplyTheFirstRow)
{
    writeOwnPreset ("Alpha", "Other");
    writeOwnPreset ("Beta", "Other");
    writeOwnPreset ("Gamma", "Other");
    showBrowser();
    click ("MY PRESETS"); // the current factory preset has no row here
    ASSERT_EQ (selectedRow(), -1);

    const struct
    {
        int key;
        juce::ModifierKeys mods;
        int from, expected;
    } cases[] {
        { juce::KeyPress::downKey, {}, -1, 0 },
        { juce::KeyPress::upKey, {}, -1, 0 },
        { juce::KeyPress::downKey, {}, 0, 1 },
        { juce::KeyPress::downKey, {}, 2, 2 },
        { juce::KeyPress::upKey, {}, 1, 0 },
        { juce::KeyPress::upKey, {}, 0, 0 },
        { juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " " + juce::KeyPress (c.key, c.mods, 0).getTextDescription());
        browser->getList().deselectAllRows();

        if (c.from >= 0)
            browser->getList().selectRow (c.from);

        processor.setPresetBaseline ({}, "Init");
        browser->grabKeyboardFocus();
        EXPECT_EQ (browser->keyPressed (juce::KeyPress (c.key, c.mods, 0)), ! c.mods.isAnyModifierKeyDown());
        EXPECT_EQ (selectedRow(), c.expected);

        if (c.from != c.expected)
        {
            EXPECT_EQ (processor.getPresetKey(), rows()[(size_t) c.expected].key);
        }
    }
}

TEST_F (BrowserTest, TypingAnywhereMovesTheFocusToTheSearchBoxAndSearches)
{
    showBrowser();
    auto& list = browser->getList();
    list.grabKeyboardFocus();
    ASSERT_TRUE (list.hasKeyboardFocus (true));

    EXPECT_TRUE (press (juce::KeyPress ('r', {}, 'r')));
    EXPECT_TRUE (browser->getSearchBox().hasKeyboardFocus (true));
    EXPECT_TRUE (press (juce::KeyPress ('i', {}, 'i')));
    pumpMessages (5);

    EXPECT_EQ (browser->getSearchBox().getText(), "ri");
    for (const auto& row : rows())
        EXPECT_TRUE (row.name.containsIgnoreCase ("ri") || row.category.containsIgnoreCase ("ri")
                     || presetSubtitle (row).containsIgnoreCase ("ri")) << row.name;
    EXPECT_LT (rows().size(), 122u);

    // A control character is not typed.
    list.grabKeyboardFocus();
    EXPECT_FALSE (browser->keyPressed (juce::KeyPress (juce::KeyPress::tabKey, {}, '\t')));
    EXPECT_EQ (browser->getSearchBox().getText(), "ri");
}

TEST_F (BrowserTest, EscapeReturnDoubleClickAndCloseHideTheBrowser)
{
    const struct
    {
        const char* way;
        std::function<void (BrowserTest&)> close;
    } cases[] {
        { "Escape in the search box", [] (BrowserTest& t) { t.browser->getSearchBox().grabKeyboardFocus(); t.press (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "Escape on the list", [] (BrowserTest& t) { t.browser->getList().grabKeyboardFocus(); t.press (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "Escape on the browser", [] (BrowserTest& t) { t.press (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "Return on the list", [] (BrowserTest& t) { t.browser->getList().grabKeyboardFocus(); t.press (juce::KeyPress (juce::KeyPress::returnKey)); } },
        { "double click", [] (BrowserTest& t) { t.clickRow (3, 200.0f, true); } },
        { "CLOSE", [] (BrowserTest& t) { t.click ("CLOSE"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.way);
        showBrowser();
        c.close (*this);
        EXPECT_FALSE (browser->isVisible());
    }

    // The shift-Escape combination is not a close.
    showBrowser();
    EXPECT_FALSE (browser->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (browser->isVisible());
}

TEST_F (BrowserTest, ShowingAgainReadsTheDiskAndKeepsFilterCategoryAndSearch)
{
    showBrowser();
    click ("MY PRESETS");
    click ("TECHNO");
    search ("night");
    EXPECT_TRUE (rows().empty());
    click ("CLOSE");

    writeOwnPreset ("Night Bus", "Techno");
    writeOwnPreset ("Night Tram", "Minimal");
    setFavorite (ownKey ("Techno/Night Bus.pkwpreset"), true);
    showBrowser();

    EXPECT_EQ (browser->getFilterIndex(), 3);
    EXPECT_EQ (browser->getCategoryFilter(), "Techno");
    EXPECT_EQ (browser->getSearchBox().getText(), "night");
    ASSERT_EQ (rows().size(), 1u);
    EXPECT_EQ (rows()[0].name, "Night Bus");

    click ("FAVORITES");
    EXPECT_EQ (rows().size(), 1u);
}

TEST_F (BrowserTest, FavouritesOfDeletedPresetsAreIgnored)
{
    writeOwnPreset ("Kept", "Other");
    writeBytes (favoritesFile(), "<FAVORITES><PRESET key=\"user:Other/Gone.pkwpreset\"/><PRESET key=\"factory:No Such Preset\"/>"
                                 "<PRESET key=\"user:Other/Kept.pkwpreset\"/><PRESET key=\"factory:Golden Ripple\"/></FAVORITES>");
    showBrowser();
    click ("FAVORITES");

    ASSERT_EQ (rows().size(), 2u);
    EXPECT_EQ (rows()[0].key, goldenRipple);
    EXPECT_EQ (rows()[1].key, ownKey ("Other/Kept.pkwpreset"));

    // A star click still works and leaves the stale keys alone.
    clickRow (1, 20.0f);
    EXPECT_EQ (rows().size(), 1u);
    EXPECT_EQ (loadFavorites(), juce::StringArray ("user:Other/Gone.pkwpreset", "factory:No Such Preset", goldenRipple));
}

//==============================================================================
TEST_F (BrowserTest, OwnPresetFilesThatAreBrokenOrOddlyNamedAreListedAndNeverHarmTheSound)
{
    const auto folder = presetsFolder().getChildFile ("Other");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // A readable preset document, to be copied under odd names.
    const auto good = writeOwnPreset ("Template", "Other");
    ASSERT_TRUE (good.existsAsFile());
    const auto document = readBytes (good);
    ASSERT_TRUE (good.deleteFile());

    const std::string longName (245, 'x'); // 245 + ".pkwpreset" = 255 bytes, the longest a name can be
    const struct
    {
        std::string fileName;
        std::string bytes;
        bool usable;
    } files[] {
        { "Empty.pkwpreset", "", false },
        { "Truncated.pkwpreset", document.substr (0, document.size() / 2), false },
        { "Not XML.pkwpreset", "\x89PNG\r\n\x1a\n not a preset at all", false },
        { "Other Root.pkwpreset", "<SETTINGS a=\"1\"/>", false },
        { "Huge.pkwpreset", "", false }, // grown to 100 MB below, sparsely
        { longName + ".pkwpreset", document, true },
        { "\xd0\x9d\xd0\xbe\xd1\x87\xd1\x8c \xe5\xa4\x9c \xe2\x98\xbe.pkwpreset", document, true },
        { "...pkwpreset", document, true },
        { "CON.pkwpreset", document, true },
        { "NUL.pkwpreset", document, true },
        { "COM1.pkwpreset", document, true },
        { "Trailing dot..pkwpreset", document, true },
        { "Trailing blank .pkwpreset", document, true },
    };

    for (const auto& f : files)
    {
        // Written in place: a temporary file beside the longest name would itself be too long.
        juce::FileOutputStream out (folder.getChildFile (juce::String::fromUTF8 (f.fileName.c_str())));
        ASSERT_TRUE (out.openedOk()) << f.fileName;
        ASSERT_TRUE (out.write (f.bytes.data(), f.bytes.size()));
    }

    std::filesystem::resize_file (folder.getChildFile ("Huge.pkwpreset").getFullPathName().toStdString(), 100u << 20);
    ASSERT_EQ (folder.getChildFile ("Huge.pkwpreset").getSize(), (juce::int64) 100 << 20);

    int loaded = 0;
    browser->onLoaded = [&loaded] { ++loaded; };
    showBrowser();
    click ("MY PRESETS");
    ASSERT_EQ (rows().size(), std::size (files));

    for (const auto& f : files)
    {
        const auto name = juce::String::fromUTF8 (f.fileName.c_str()).dropLastCharacters (10);
        SCOPED_TRACE (name.substring (0, 40));
        const auto key = ownKey ("Other/" + juce::String::fromUTF8 (f.fileName.c_str()));
        const auto row = rowOf (key);
        ASSERT_GE (row, 0);
        EXPECT_EQ (rows()[(size_t) row].name, name);

        // From a known sound: a usable file replaces it, a broken one changes nothing.
        processor.applyPreset (factoryPresets().front());
        nudgeVolume (processor);
        const auto before = processor.getAllParameterValues();
        const auto calls = loaded;

        browser->getList().deselectAllRows();
        browser->getList().selectRow (row);

        EXPECT_EQ (loaded, calls + 1);
        EXPECT_EQ (processor.getPresetKey(), f.usable ? key : juce::String ("factory:") + factoryPresets().front().name);
        EXPECT_EQ (processor.getAllParameterValues() == before, ! f.usable);
    }

    // Every row paints, whatever its name.
    const auto picture = mousekit::paint (*browser);
    EXPECT_TRUE (picture.isValid());

    // Nothing was written or lost while listing and applying.
    EXPECT_EQ (filesBelow (presetsFolder()).size(), (int) std::size (files));
}

TEST_F (BrowserTest, APresetsFolderThatIsAFileOrCannotBeReadStillListsTheFactoryPresets)
{
    // A file where the folder should be.
    writeBytes (presetsFolder(), "not a folder");
    showBrowser();
    EXPECT_EQ (rows().size(), 122u);
    EXPECT_EQ (selectedRow(), rowOf (goldenRipple));
    click ("CLOSE");
    ASSERT_TRUE (presetsFolder().deleteFile());

    // A folder without read or search permission: its presets cannot be listed by anyone but root,
    // whom the permissions do not stop (the tests may run as root; then the folder simply lists).
    writeOwnPreset ("Locked", "Other");
    ASSERT_EQ (chmod (presetsFolder().getFullPathName().toRawUTF8(), 0), 0);
    showBrowser();
    const auto ownRows = rows().size() - 122;
    EXPECT_EQ (countFactory (rows()), 122);
    EXPECT_EQ (ownRows, geteuid() == 0 ? 1u : 0u);
    EXPECT_EQ (selectedRow(), rowOf (goldenRipple));
    click ("CLOSE");
    ASSERT_EQ (chmod (presetsFolder().getFullPathName().toRawUTF8(), 0755), 0);
    EXPECT_TRUE (presetsFolder().getChildFile ("Other/Locked.pkwpreset").existsAsFile());
}
