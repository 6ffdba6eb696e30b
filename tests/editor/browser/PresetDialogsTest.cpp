#include "kits/BrowserTestKit.h"

#include <unistd.h>

namespace
{
const juce::String goldenRipple = "factory:Golden Ripple";

/** Every file below the temporary HOME, as sorted paths relative to it. */
juce::StringArray filesInHome()
{
    return filesBelow (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

juce::File trashFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash/files");
}

float savedVolume (const juce::File& file)
{
    const auto bytes = readBytes (file);
    ParameterValues values {};
    Pattern pattern;
    EXPECT_TRUE (parseUserPresetData (bytes.data(), bytes.size(), values.data(), pattern)) << file.getFullPathName();
    return values[ParameterIndex::volume];
}
} // namespace

class PresetDialogsTest : public BrowserTest
{
public:
    void TearDown() override
    {
        if (! trashFolder().getParentDirectory().deleteFile())
            trashFolder().getParentDirectory().deleteRecursively();

        BrowserTest::TearDown();
    }

    /** Opens the save dialog with the panel's SAVE button and checks what every save dialog shows. */
    juce::AlertWindow& openSaveDialog()
    {
        panelButton ({ 1020, 15, 66, 32 }).onClick();
        auto* dialog = openDialog();

        if (dialog == nullptr)
            throw std::runtime_error ("no save dialog");

        EXPECT_EQ (dialog->getName(), "Save preset");
        EXPECT_EQ (dialog->getDescription(), "Save preset. Name your chords and pick a category.");
        EXPECT_EQ (buttonTexts (*dialog), juce::StringArray ("SAVE", "CANCEL"));
        EXPECT_NE (dialog->getTextEditor ("name"), nullptr);
        auto* box = dialog->getComboBoxComponent ("category");
        EXPECT_NE (box, nullptr);
        EXPECT_EQ (box->getNumItems(), 7);
        EXPECT_EQ (box->getItemText (0), "Dub Techno");
        EXPECT_EQ (box->getItemText (6), "Other");
        return *dialog;
    }

    void save (const juce::String& name, const juce::String& category)
    {
        auto& dialog = openSaveDialog();
        dialog.getTextEditor ("name")->setText (name);
        dialog.getComboBoxComponent ("category")->setSelectedItemIndex (presetCategories().indexOf (category));
        answer (dialog, 1);
        EXPECT_EQ (openDialog(), nullptr);
    }
};

TEST_F (PresetDialogsTest, SaveDialogProposesTheCurrentPresetsNameAndCategory)
{
    const auto own = writeOwnPreset ("Warehouse", "Chicago");
    const auto ownPreset = PresetInfo { ownKey ("Chicago/Warehouse.pkwpreset"), "Warehouse", "Chicago", false, own, {}, {} };

    const struct
    {
        const char* current;
        std::function<void (PlinkwellProcessor&)> setUp;
        bool browserShownFirst;
        const char* name;
        const char* category;
    } cases[] {
        { "Golden Ripple, browser never shown", [] (PlinkwellProcessor&) {}, false, "Golden Ripple (mine)", "Dub Techno" },
        { "Golden Ripple", [] (PlinkwellProcessor&) {}, true, "Golden Ripple (mine)", "Dub Techno" },
        { "nothing applied", [] (PlinkwellProcessor& p) { p.setPresetBaseline ({}, "Init"); }, true, "Init", "Other" },
        { "own preset", [&] (PlinkwellProcessor& p) { p.applyPreset (ownPreset); }, true, "Warehouse", "Chicago" },
        { "a preset whose file is gone", [] (PlinkwellProcessor& p) { p.setPresetBaseline ("user:Techno/Gone.pkwpreset", "Gone"); },
          true, "Gone", "Other" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        processor.applyPreset (factoryPresets()[0]);
        processor.applyPreset (*std::find_if (factoryPresets().begin(), factoryPresets().end(),
                                              [] (const PresetInfo& p) { return p.key == goldenRipple; }));
        c.setUp (processor);

        if (c.browserShownFirst)
            showBrowser();

        auto& dialog = openSaveDialog();
        EXPECT_EQ (dialog.getTextEditorContents ("name"), c.name);
        EXPECT_EQ (dialog.getComboBoxComponent ("category")->getText(), c.category);
        answer (dialog, 0);
    }

    EXPECT_EQ (filesBelow (presetsFolder()), juce::StringArray ("Chicago/Warehouse.pkwpreset"));
}

TEST_F (PresetDialogsTest, SavingWritesTheCleanedNameIntoTheCategoryFolderAndMakesItCurrent)
{
    showBrowser();
    processor.setParameterValue (ParameterIndex::volume, -9.0f);
    ASSERT_TRUE (processor.isPresetModified());
    int loaded = 0;
    const auto panelLoaded = browser->onLoaded;
    browser->onLoaded = [&]
    {
        ++loaded;

        if (panelLoaded != nullptr)
            panelLoaded();
    };

    save ("Night/Drive?", "Techno");

    const auto file = presetsFolder().getChildFile ("Techno/NightDrive.pkwpreset");
    EXPECT_EQ (filesBelow (presetsFolder()), juce::StringArray ("Techno/NightDrive.pkwpreset"));
    EXPECT_FLOAT_EQ (savedVolume (file), -9.0f);
    EXPECT_EQ (processor.getPresetKey(), ownKey ("Techno/NightDrive.pkwpreset"));
    EXPECT_EQ (processor.getPresetName(), "NightDrive");
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (nameButton().getButtonText(), "NightDrive");
    EXPECT_EQ (loaded, 1);

    ASSERT_GE (selectedRow(), 0);
    EXPECT_EQ (rows()[(size_t) selectedRow()].name, "NightDrive");
    EXPECT_EQ (rows()[(size_t) selectedRow()].category, "Techno");
    EXPECT_FALSE (processor.isPresetModified()); // selected, not applied again

    // The same name and category again: one file, holding the second save.
    processor.setParameterValue (ParameterIndex::volume, -3.0f);
    save ("NightDrive", "Techno");
    EXPECT_EQ (filesBelow (presetsFolder()), juce::StringArray ("Techno/NightDrive.pkwpreset"));
    EXPECT_FLOAT_EQ (savedVolume (file), -3.0f);
    EXPECT_EQ (loaded, 2);
}

TEST_F (PresetDialogsTest, CancelEscapeAndClosingSaveNothing)
{
    const struct
    {
        const char* way;
        std::function<void (juce::AlertWindow&)> dismiss;
    } cases[] {
        { "result 0", [] (juce::AlertWindow& d) { d.exitModalState (0); } },
        { "CANCEL", [] (juce::AlertWindow& d) { d.triggerButtonClick ("CANCEL"); } },
        { "Escape", [] (juce::AlertWindow& d) { d.getTextEditor ("name")->grabKeyboardFocus();
                                                 d.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "window closed", [] (juce::AlertWindow& d) { static_cast<juce::Component&> (d).userTriedToCloseWindow(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.way);
        auto& dialog = openSaveDialog();
        dialog.getTextEditor ("name")->setText ("Should Not Exist");
        c.dismiss (dialog);
        pumpMessages (20);

        EXPECT_EQ (openDialog(), nullptr);
        EXPECT_FALSE (presetsFolder().exists());
        EXPECT_EQ (processor.getPresetKey(), goldenRipple);
    }

    // Return takes the SAVE button, even from the name field.
    auto& dialog = openSaveDialog();
    dialog.getTextEditor ("name")->grabKeyboardFocus();
    dialog.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (20);
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_EQ (filesBelow (presetsFolder()), juce::StringArray ("Dub Techno/Golden Ripple (mine).pkwpreset"));
}

TEST_F (PresetDialogsTest, TypingAtOnceReplacesTheProposedNameAndReturnSavesIt)
{
    const struct
    {
        const char* way;
        bool fromBrowser;
        const char* typed;
    } ways[] {
        { "the header's SAVE", false, "Dusk" },
        { "the browser's SAVE...", true, "Dawn" },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.way);
        processor.applyPreset (*std::find_if (factoryPresets().begin(), factoryPresets().end(),
                                              [] (const PresetInfo& p) { return p.key == goldenRipple; }));

        if (way.fromBrowser)
        {
            showBrowser();
            click ("SAVE...");
        }
        else
        {
            browser->setVisible (false);
            panelButton ({ 1020, 15, 66, 32 }).onClick();
        }

        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        pumpMessages (100); // the system puts the new window on screen
        auto* field = dialog->getTextEditor ("name");
        EXPECT_TRUE (field->hasKeyboardFocus (false));
        EXPECT_EQ (field->getHighlightedText(), "Golden Ripple (mine)");

        // Keys as the dialog's window receives them, without a click into the field first.
        for (const auto character : juce::String (way.typed))
            dialog->getPeer()->handleKeyPress (juce::KeyPress ((int) character, {}, character));

        dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (20);

        EXPECT_EQ (openDialog(), nullptr);
        EXPECT_TRUE (presetsFolder().getChildFile ("Dub Techno").getChildFile (juce::String (way.typed) + ".pkwpreset").existsAsFile());
        EXPECT_EQ (nameButton().getButtonText(), way.typed);
    }

    EXPECT_EQ (filesBelow (presetsFolder()), juce::StringArray ("Dub Techno/Dawn.pkwpreset", "Dub Techno/Dusk.pkwpreset"));
}

TEST_F (PresetDialogsTest, TypedNamesNeverWriteOutsideTheCategoryFolderNorLoseAPreset)
{
    const auto kept = writeOwnPreset ("Keep Me", "Other");
    const auto before = filesInHome();
    processor.setParameterValue (ParameterIndex::volume, -12.0f);

    const struct
    {
        juce::String typed;
        juce::String fileName;
    } cases[] {
        { "", "My Chords" },
        { "   ", "My Chords" },
        { "....", "My Chords" },
        { "///", "My Chords" },
        { "\\\\\\", "My Chords" },
        { "../../../../etc/passwd", "etcpasswd" },
        { "..\\..\\Windows\\win.ini", "Windowswin.ini" },
        { "<>:\"|?*", "My Chords" },
        { "~/.bashrc", "~.bashrc" },
        { juce::String::repeatedString ("a", 10000), juce::String::repeatedString ("a", 80) },
        { "Keep Me", "Keep Me" }, // replaces the file of the same name on purpose
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed.substring (0, 40));
        save (c.typed, "Other");

        EXPECT_EQ (processor.getPresetKey(), ownKey ("Other/" + c.fileName + ".pkwpreset"));
        // Joined by hand: getChildFile would take a leading "~" for the home folder.
        EXPECT_TRUE (juce::File (presetsFolder().getFullPathName() + "/Other/" + c.fileName + ".pkwpreset").existsAsFile());
    }

    // Everything new lies in the category folder; nothing was lost.
    for (const auto& path : filesInHome())
    {
        if (! before.contains (path))
        {
            EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (path)
                             .getParentDirectory() == presetsFolder().getChildFile ("Other")) << path;
        }
    }

    for (const auto& path : before)
        EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (path).exists()) << path;

    EXPECT_EQ (filesBelow (presetsFolder()).size(), 6);
    EXPECT_FLOAT_EQ (savedVolume (kept), -12.0f); // the one replaced on purpose holds the new save
}

TEST_F (PresetDialogsTest, ASaveThatCannotBeWrittenChangesNothingAndShowsNothing)
{
    const auto key = processor.getPresetKey();
    int loaded = 0;
    browser->onLoaded = [&loaded] { ++loaded; };

    // A file where the presets folder should be.
    writeBytes (presetsFolder(), "not a folder");
    save ("Anything", "Techno");
    EXPECT_EQ (readBytes (presetsFolder()), "not a folder");
    EXPECT_EQ (processor.getPresetKey(), key);
    EXPECT_EQ (loaded, 0);
    ASSERT_TRUE (presetsFolder().deleteFile());

    // A read-only category folder: root writes all the same, so there the save goes through.
    const auto existing = writeOwnPreset ("Existing", "Techno");
    const auto existingBytes = readBytes (existing);
    ASSERT_EQ (chmod (existing.getParentDirectory().getFullPathName().toRawUTF8(), 0555), 0);
    save ("Blocked", "Techno");
    ASSERT_EQ (chmod (existing.getParentDirectory().getFullPathName().toRawUTF8(), 0755), 0);

    const auto written = presetsFolder().getChildFile ("Techno/Blocked.pkwpreset").existsAsFile();
    EXPECT_EQ (written, geteuid() == 0);
    EXPECT_EQ (processor.getPresetKey(), written ? ownKey ("Techno/Blocked.pkwpreset") : key);
    EXPECT_EQ (loaded, written ? 1 : 0);
    EXPECT_EQ (readBytes (existing), existingBytes);
    EXPECT_EQ (openDialog(), nullptr);

    // A disk that fills up mid-write leaves the earlier file whole.
    {
        FileSizeLimit limit (100);
        save ("Existing", "Techno");
    }
    EXPECT_EQ (readBytes (existing), existingBytes);
}

//==============================================================================
TEST_F (PresetDialogsTest, DeletingAFactoryRowOrNothingOnlyExplains)
{
    const auto own = writeOwnPreset ("Mine", "Other");
    showBrowser();

    const struct
    {
        const char* selection;
        int row;
    } cases[] { { "factory row", 0 }, { "no row", -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selection);
        browser->getList().deselectAllRows();
        if (c.row >= 0)
            browser->getList().selectRow (c.row);

        click ("DELETE");
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Delete preset");
        EXPECT_EQ (dialog->getDescription(), "Delete preset. Select one of your own presets to delete it. Factory presets stay.");
        EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (buttonTexts (*dialog), juce::StringArray ("OK"));
        answer (*dialog, 0);
        EXPECT_EQ (openDialog(), nullptr);
    }

    EXPECT_TRUE (own.existsAsFile());
    EXPECT_EQ (rows().size(), 123u);
}

TEST_F (PresetDialogsTest, ConfirmedDeletionMovesTheFileToTheTrashAndForgetsTheFavourite)
{
    // A home whose trash was never used: the deletion makes it.
    ASSERT_FALSE (trashFolder().exists());
    const auto doomed = writeOwnPreset ("Doomed", "Minimal");
    const auto key = ownKey ("Minimal/Doomed.pkwpreset");
    setFavorite (key, true);
    setFavorite (goldenRipple, true);
    processor.applyPreset ({ key, "Doomed", "Minimal", false, doomed, {}, {} });
    showBrowser();
    const auto row = rowOf (key);
    ASSERT_EQ (selectedRow(), row);

    // Cancel first: nothing happens.
    click ("DELETE");
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getDescription(), "Delete preset. Move \"Doomed\" to the Trash?");
    EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (buttonTexts (*dialog), juce::StringArray ("Move to Trash", "Cancel"));
    dialog->triggerButtonClick ("Cancel");
    pumpMessages (20);
    EXPECT_TRUE (doomed.existsAsFile());
    EXPECT_TRUE (loadFavorites().contains (key));

    click ("DELETE");
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->triggerButtonClick ("Move to Trash");
    pumpMessages (20);

    EXPECT_FALSE (doomed.exists());
    EXPECT_TRUE (trashFolder().getChildFile ("Doomed.pkwpreset").existsAsFile());
    EXPECT_TRUE (trashFolder().getSiblingFile ("info").getChildFile ("Doomed.pkwpreset.trashinfo").existsAsFile());
    EXPECT_EQ (loadFavorites(), juce::StringArray (goldenRipple));
    EXPECT_EQ (rowOf (key), -1);
    EXPECT_EQ (rows().size(), 122u);
    EXPECT_EQ (selectedRow(), -1); // the deleted preset was current; it stays current without a row
    EXPECT_EQ (processor.getPresetKey(), key);
    panel->getPresetSession().refreshCurrentPreset();
    EXPECT_EQ (nameButton().getButtonText(), "Doomed");
}

TEST_F (PresetDialogsTest, HeaderStarFollowsTheFavouritesWhereverTheyChange)
{
    const auto filled = juce::String::charToString ((juce::juce_wchar) 0x2605);
    const auto hollow = juce::String::charToString ((juce::juce_wchar) 0x2606);
    auto& star = panelButton ({ 848, 15, 30, 32 });

    // A second editor of another instance, showing the same preset.
    PlinkwellProcessor otherInstance;
    MainPanel otherPanel (otherInstance);
    otherPanel.setBounds (0, 0, 1400, 900);
    const auto otherStar = [&otherPanel]
    {
        auto* button = panelButtonAt (otherPanel, { 848, 15, 30, 32 });
        return button != nullptr ? button->getButtonText() : juce::String();
    };

    // Whatever reaches the headers comes with the messages of the next pass.
    const auto tick = [] { pumpMessages (20); };

    showBrowser();
    const auto row = rowOf (goldenRipple);

    for (const auto on : { true, false })
    {
        SCOPED_TRACE (on ? "starred in the browser" : "unstarred in the browser");
        clickRow (row, 20.0f);
        ASSERT_EQ (loadFavorites().contains (goldenRipple), on);
        tick();
        EXPECT_EQ (star.getButtonText(), on ? filled : hollow);
        EXPECT_EQ (star.getToggleState(), on);
        EXPECT_EQ (otherStar(), on ? filled : hollow);
    }

    // The current preset, a favourite, deleted: it stays current, no longer a favourite.
    ASSERT_TRUE (trashFolder().createDirectory().wasOk());
    const auto doomed = writeOwnPreset ("Starred", "Minimal");
    const auto key = ownKey ("Minimal/Starred.pkwpreset");
    processor.applyPreset ({ key, "Starred", "Minimal", false, doomed, {}, {} });
    star.onClick();
    ASSERT_EQ (star.getButtonText(), filled);
    browser->refresh();
    ASSERT_EQ (selectedRow(), rowOf (key));

    click ("DELETE");
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->triggerButtonClick ("Move to Trash");
    pumpMessages (20);
    ASSERT_FALSE (doomed.exists());
    tick();
    EXPECT_EQ (nameButton().getButtonText(), "Starred");
    EXPECT_EQ (star.getButtonText(), hollow);
    EXPECT_FALSE (star.getToggleState());
}

TEST_F (PresetDialogsTest, ADeletionTheTrashRefusesKeepsTheFileAndItsRow)
{
    // The trash cannot be made (a plain file holds its place): the move fails, and says nothing.
    ASSERT_TRUE (trashFolder().getParentDirectory().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (trashFolder().getParentDirectory().replaceWithText ("in the way"));
    const auto kept = writeOwnPreset ("Stubborn", "Other");
    const auto key = ownKey ("Other/Stubborn.pkwpreset");
    setFavorite (key, true);
    showBrowser();
    browser->getList().selectRow (rowOf (key));

    click ("DELETE");
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    answer (*dialog, 1);

    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_FALSE (loadFavorites().contains (key));
    EXPECT_GE (rowOf (key), 0);
    EXPECT_EQ (openDialog(), nullptr);
}

TEST_F (PresetDialogsTest, ACompletionAfterTheEditorClosedTouchesNoFile)
{
    ASSERT_TRUE (trashFolder().createDirectory().wasOk());
    const auto own = writeOwnPreset ("Survivor", "Other");
    const auto key = ownKey ("Other/Survivor.pkwpreset");
    setFavorite (key, true);

    const struct
    {
        const char* dialog;
        std::function<void (BrowserTest&)> open;
    } cases[] {
        { "save", [] (BrowserTest& t) { t.panelButton ({ 1020, 15, 66, 32 }).onClick(); } },
        { "delete", [key] (BrowserTest& t) { t.showBrowser(); t.browser->getList().selectRow (t.rowOf (key));
                                             t.click ("DELETE"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dialog);
        c.open (*this);
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        const auto before = filesInHome();
        const auto favourites = readBytes (favoritesFile());

        // It draws with the panel's look while the panel lives, and with JUCE's own after that.
        EXPECT_NE (&dialog->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
        panel.reset();
        browser = nullptr;
        EXPECT_EQ (&dialog->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
        dialog->repaint();
        pumpMessages (20);
        answer (*dialog, 1);

        EXPECT_EQ (openDialog(), nullptr);
        EXPECT_EQ (filesInHome(), before);
        EXPECT_EQ (readBytes (favoritesFile()), favourites);
        EXPECT_TRUE (own.existsAsFile());

        makePanel();
    }
}

//==============================================================================
TEST_F (PresetDialogsTest, RevealShowsTheOwnPresetsFileOrElseThePresetsFolder)
{
    const auto own = writeOwnPreset ("Shown", "Deep House");
    ASSERT_TRUE (presetsFolder().deleteRecursively());

    const struct
    {
        const char* selection;
        std::function<void (PresetDialogsTest&)> prepare;
        std::function<juce::File()> expected;
    } cases[] {
        { "factory row, no folder yet", [] (PresetDialogsTest& t) { t.browser->getList().selectRow (0); },
          [] { return presetsFolder(); } },
        { "no row", [] (PresetDialogsTest& t) { t.browser->getList().deselectAllRows(); },
          [] { return presetsFolder(); } },
        { "own row", [&] (PresetDialogsTest& t) { t.writeOwnPreset ("Shown", "Deep House"); t.browser->refresh();
                                                  t.browser->getList().selectRow (t.rowOf (ownKey ("Deep House/Shown.pkwpreset"))); },
          [&] { return own; } },
        { "a file where the folder should be", [] (PresetDialogsTest& t) { presetsFolder().deleteRecursively();
                                                                            writeBytes (presetsFolder(), "x");
                                                                            t.browser->refresh(); },
          [] { return juce::File(); } },
    };

    showBrowser();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selection);
        shownInFileManager.clear();
        c.prepare (*this);
        click ("SHOW IN EXPLORER");

        const auto expected = c.expected();
        if (expected == juce::File())
        {
            EXPECT_TRUE (shownInFileManager.isEmpty());
        }
        else
        {
            ASSERT_EQ (shownInFileManager.size(), 1);
            EXPECT_EQ (shownInFileManager[0], expected);
            EXPECT_TRUE (expected.exists());
        }
    }
}
