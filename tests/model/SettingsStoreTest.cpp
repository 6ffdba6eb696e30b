#include "kits/DataFolderTestKit.h"

#include "model/AppDataFolder.h"
#include "model/FavoritesStore.h"
#include "model/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    return names;
}

/** Bytes padded with blanks after the root element (which every XML reader ignores) to size. */
std::string paddedTo (std::string bytes, size_t size)
{
    bytes.resize (size, ' ');
    return bytes;
}

std::string nestedElements (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<PKW_SETTINGS uiScale=\"1.5\">";

    return text;
}
} // namespace

//==============================================================================
TEST (DataFolder, IsCorvessaPlinkwellBelowTheBaseAndNothingWithoutOne)
{
    EXPECT_EQ (dataFolderFor (juce::File ("/base")), juce::File ("/base/Corvessa/Plinkwell"));
    // Without a base JUCE would resolve the children against the file-system root.
    EXPECT_EQ (dataFolderFor (juce::File()), juce::File());
    EXPECT_EQ (userDataFolder(), dataFolderFor (applicationDataFolder()));
    EXPECT_EQ (settingsFile(), userDataFolder().getChildFile ("Settings.xml"));
    EXPECT_EQ (favoritesFile(), userDataFolder().getChildFile ("Favorites.xml"));
}

TEST (DataFolder, KeepsItsPathWhenTheBaseFolderMoves)
{
    const auto first = userDataFolder();
    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    const auto movedHome = juce::File (home).getChildFile ("moved");

    setenv ("HOME", movedHome.getFullPathName().toRawUTF8(), 1);
    const auto movedBase = applicationDataFolder();
    const auto second = userDataFolder();
    setenv ("HOME", home.toRawUTF8(), 1);

    EXPECT_TRUE (movedBase.isAChildOf (movedHome)) << movedBase.getFullPathName();
    EXPECT_EQ (second, first);
}

//==============================================================================
class SettingsStore : public DataFolderTest {};

TEST_F (SettingsStore, GetSettingFallsBackForEveryUnusableFile)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        juce::String expected;
    };

    const std::vector<Case> cases {
        { "attribute present", declaration + "<PKW_SETTINGS uiScale=\"1.25\"/>\r\n", "1.25" },
        { "root tag in lower case", "<pkw_settings uiScale=\"1.1\"/>", "1.1" },
        { "empty attribute", "<PKW_SETTINGS uiScale=\"\"/>", "" },
        { "attribute absent", "<PKW_SETTINGS skin=\"GRAPHITE\"/>", "0.8" },
        { "attribute name in other case", "<PKW_SETTINGS UISCALE=\"1.1\"/>", "0.8" },
        { "other root", "<SETTINGS uiScale=\"1.1\"/>", "0.8" },
        { "byte-order mark", "\xEF\xBB\xBF<PKW_SETTINGS uiScale=\"1.3\"/>", "1.3" },
        { "empty file", "", "0.8" },
        { "truncated", declaration + "<PKW_SETTINGS uiScale=\"1.25", "0.8" },
        { "not XML", "uiScale=1.25", "0.8" },
        { "binary", std::string ("\x00\xff\x13<\x80\x01PKW", 9), "0.8" },
        { "invalid UTF-8", "<PKW_SETTINGS uiScale=\"1.1\" skin=\"\xC3\x28\"/>", "0.8" },
        { "UTF-16", std::string ("\xff\xfe<\0P\0/\0>\0", 10), "0.8" },
        { "nested too deep", nestedElements (17), "0.8" },
        { "nested deep behind quoted closings", [] {
              std::string text;
              for (int i = 0; i < 17; ++i)
                  text += "<PKW_SETTINGS skin=\"/>/>\">";
              return text; }(), "0.8" },
        { "document type", "<!DOCTYPE PKW_SETTINGS [<!ENTITY s \"&s;\">]><PKW_SETTINGS uiScale=\"&s;\"/>", "0.8" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeBytes (settingsFile(), c.bytes);
        EXPECT_EQ (getSetting (SettingsKey::uiScale, "0.8"), c.expected);
    }

    settingsFile().deleteFile();
    EXPECT_EQ (getSetting (SettingsKey::uiScale, "0.8"), "0.8") << "no file";
}

TEST_F (SettingsStore, FilesOfOneMebibyteOrMoreAreNotRead)
{
    const std::string document = "<PKW_SETTINGS uiScale=\"1.4\"/>";

    writeBytes (settingsFile(), paddedTo (document, 1024 * 1024 - 1));
    EXPECT_EQ (getSetting (SettingsKey::uiScale, "0.8"), "1.4");

    writeBytes (settingsFile(), paddedTo (document, 1024 * 1024));
    EXPECT_EQ (getSetting (SettingsKey::uiScale, "0.8"), "0.8");
}

TEST_F (SettingsStore, SaveWritesTheDocumentByteForByte)
{
    saveSettings ({ { SettingsKey::uiScale, "0.800" },
                    { SettingsKey::skin, "GRAPHITE" },
                    { SettingsKey::autoUpdateCheck, "1" },
                    { SettingsKey::lastUpdateCheck, "1714557600000" },
                    { SettingsKey::skippedVersion, "1.0.3 \"beta\" & <more>" } });

    // The XML declaration, a blank line, attributes wrapped once a line passes 60 characters
    // (continuations indented under the first attribute), CR LF throughout.
    EXPECT_EQ (readBytes (settingsFile()),
               declaration
               + "<PKW_SETTINGS uiScale=\"0.800\" skin=\"GRAPHITE\" autoUpdateCheck=\"1\" lastUpdateCheck=\"1714557600000\"\r\n"
                 "              skippedVersion=\"1.0.3 &quot;beta&quot; &amp; &lt;more&gt;\"/>\r\n");

    EXPECT_EQ (getSetting (SettingsKey::skippedVersion, {}), "1.0.3 \"beta\" & <more>");
    EXPECT_EQ (getSetting (SettingsKey::skin, {}), "GRAPHITE");
}

TEST_F (SettingsStore, SaveKeepsExistingAttributesInPlaceAndAppendsNewOnes)
{
    writeBytes (settingsFile(), "<PKW_SETTINGS latestPage=\"p\" uiScale=\"0.5\" skin=\"NAVY\"/>");

    saveSettings ({ { SettingsKey::uiScale, "1.100" },
                    { SettingsKey::latestVersion, "2.0.0" },
                    { SettingsKey::autoUpdateCheck, "0" } });

    const auto root = juce::parseXML (settingsFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (attributeNames (*root),
               juce::StringArray ({ "latestPage", "uiScale", "skin", "latestVersion", "autoUpdateCheck" }));
    EXPECT_EQ (getSetting (SettingsKey::uiScale, {}), "1.100");
    EXPECT_EQ (getSetting (SettingsKey::skin, {}), "NAVY");
    EXPECT_EQ (getSetting (SettingsKey::autoUpdateCheck, "1"), "0");
}

TEST_F (SettingsStore, SaveReplacesAnUnusableFileByTheNewEntriesAlone)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };

    const std::vector<Case> cases {
        { "other root", "<SETTINGS skin=\"NAVY\" uiScale=\"1.5\"/>" },
        { "truncated", "<PKW_SETTINGS skin=\"NAVY\" uiScale=\"1." },
        { "oversized", paddedTo ("<PKW_SETTINGS skin=\"NAVY\"/>", 1024 * 1024) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeBytes (settingsFile(), c.bytes);
        saveSettings ({ { SettingsKey::uiScale, "0.900" } });

        EXPECT_EQ (readBytes (settingsFile()), declaration + "<PKW_SETTINGS uiScale=\"0.900\"/>\r\n");
    }
}

TEST_F (SettingsStore, SaveCreatesTheFoldersAndWritesNothingWhenItCannot)
{
    saveSettings ({ { SettingsKey::skin, "TEAL" } });
    EXPECT_EQ (getSetting (SettingsKey::skin, {}), "TEAL");

    // A plain file where the company folder belongs: the data folder cannot be made.
    userDataFolder().getParentDirectory().deleteRecursively();
    writeBytes (userDataFolder().getParentDirectory(), "in the way");

    saveSettings ({ { SettingsKey::skin, "PLUM" } });
    EXPECT_EQ (readBytes (userDataFolder().getParentDirectory()), "in the way");
    EXPECT_EQ (getSetting (SettingsKey::skin, "GRAPHITE"), "GRAPHITE");
}

TEST_F (SettingsStore, AFailedWriteLeavesTheOldFileWhole)
{
    saveSettings ({ { SettingsKey::skin, "TEAL" } });
    const auto before = readBytes (settingsFile());

    {
        const FileSizeLimit fullDisk (before.size() + 10);
        saveSettings ({ { SettingsKey::latestPage, juce::String::repeatedString ("x", 4000) } });
    }

    EXPECT_EQ (readBytes (settingsFile()), before);
    EXPECT_EQ (filesBelow (userDataFolder()), juce::StringArray ({ "Settings.xml" }));
}

//==============================================================================
class FavoritesStore : public DataFolderTest {};

TEST_F (FavoritesStore, LoadKeepsFirstCopiesOfNonBlankKeysInFileOrder)
{
    writeBytes (favoritesFile(),
                "<FAVORITES><PRESET key=\"A\"/><PRESET key=\"a\"/><PRESET key=\"A\"/>"
                "<PRESET key=\"\"/><PRESET key=\"  \"/><PRESET/><OTHER key=\"B\"/>"
                "<preset key=\"factory:Golden Ripple\"/></FAVORITES>");

    EXPECT_EQ (loadFavorites(), juce::StringArray ({ "A", "a", "factory:Golden Ripple" }));
    EXPECT_TRUE (isFavorite ("a"));
    EXPECT_FALSE (isFavorite ("B"));
    EXPECT_FALSE (isFavorite ("factory:golden ripple"));
}

TEST_F (FavoritesStore, AnyRootContributesItsPresetChildren)
{
    writeBytes (favoritesFile(), "<LIST><PRESET key=\"user:Techno/Night Drive.pkwpreset\"/></LIST>");
    EXPECT_EQ (loadFavorites(), juce::StringArray ({ "user:Techno/Night Drive.pkwpreset" }));
}

TEST_F (FavoritesStore, UnusableFilesReadAsNoFavourites)
{
    const std::vector<std::string> files {
        paddedTo ("<FAVORITES><PRESET key=\"A\"/></FAVORITES>", 1024 * 1024),
        "<FAVORITES><PRESET key=\"A\"/>",
        "\x01\x02garbage",
    };

    for (const auto& bytes : files)
    {
        writeBytes (favoritesFile(), bytes);
        EXPECT_TRUE (loadFavorites().isEmpty());
    }

    // The next change replaces such a file by one that holds only the changed key.
    setFavorite ("B", true);
    EXPECT_EQ (loadFavorites(), juce::StringArray ({ "B" }));
}

TEST_F (FavoritesStore, SetAddsAKeyOnceAndRemovesEveryCopy)
{
    setFavorite ("factory:Golden Ripple", true);
    setFavorite ("user:Techno/Night & Day.pkwpreset", true);
    setFavorite ("factory:Golden Ripple", true);

    EXPECT_EQ (readBytes (favoritesFile()),
               declaration
               + "<FAVORITES>\r\n"
                 "  <PRESET key=\"factory:Golden Ripple\"/>\r\n"
                 "  <PRESET key=\"user:Techno/Night &amp; Day.pkwpreset\"/>\r\n"
                 "</FAVORITES>\r\n");

    // Copies written into the file by hand all go.
    writeBytes (favoritesFile(), "<FAVORITES><PRESET key=\"X\"/><PRESET key=\"Y\"/><PRESET key=\"X\"/></FAVORITES>");
    setFavorite ("X", false);
    EXPECT_EQ (loadFavorites(), juce::StringArray ({ "Y" }));

    setFavorite ("Y", false);
    EXPECT_EQ (readBytes (favoritesFile()), declaration + "<FAVORITES/>\r\n");
}

TEST_F (FavoritesStore, AFailedWriteLeavesTheOldFileWhole)
{
    setFavorite ("factory:Golden Ripple", true);
    const auto before = readBytes (favoritesFile());

    {
        const FileSizeLimit fullDisk (before.size() + 10);
        setFavorite ("user:" + juce::String::repeatedString ("x", 4000) + ".pkwpreset", true);
    }

    EXPECT_EQ (readBytes (favoritesFile()), before);
    EXPECT_EQ (filesBelow (userDataFolder()), juce::StringArray ({ "Favorites.xml" }));
}
