#include "editor/platform/Trash.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }
juce::File trash() { return home().getChildFile (".local/share/Trash"); }

/** Each test starts with no trash at all, as in a home whose trash was never used. */
struct TrashTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (home().getFileName().startsWith ("plinkwell-test-home-")) << home().getFullPathName();
        home().getChildFile (".local").deleteRecursively();
        work = home().getChildFile ("work");
        work.deleteRecursively();
        ASSERT_TRUE (work.createDirectory().wasOk());
    }

    void TearDown() override
    {
        home().getChildFile (".local").deleteRecursively();
        work.deleteRecursively();
        unsetenv ("XDG_DATA_HOME");
    }

    juce::File make (const juce::String& name, const juce::String& text = "preset")
    {
        const auto file = work.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    juce::File work;
};

TEST_F (TrashTest, MovesTheFileIntoAFreshTrashWithTheRecordThatRestoresIt)
{
    const auto file = make ("Night Bus.pkwpreset", "the sound");
    ASSERT_TRUE (moveFileToTrash (file));

    EXPECT_FALSE (file.exists());
    const auto trashed = trash().getChildFile ("files/Night Bus.pkwpreset");
    EXPECT_EQ (trashed.loadFileAsString(), "the sound");

    juce::StringArray info;
    trash().getChildFile ("info/Night Bus.pkwpreset.trashinfo").readLines (info);
    ASSERT_GE (info.size(), 3);
    EXPECT_EQ (info[0], "[Trash Info]");
    EXPECT_EQ (info[1], "Path=" + work.getFullPathName() + "/Night%20Bus.pkwpreset");
    EXPECT_TRUE (info[2].startsWith ("DeletionDate=")) << info[2];
    EXPECT_EQ (info[2].length(), juce::String ("DeletionDate=2026-12-22T10:00:00").length());
}

TEST_F (TrashTest, NamesThatTheTrashHoldsAlreadyGetANumber)
{
    ASSERT_TRUE (moveFileToTrash (make ("Fog.pkwpreset", "first")));
    ASSERT_TRUE (moveFileToTrash (make ("Fog.pkwpreset", "second")));

    EXPECT_EQ (trash().getChildFile ("files/Fog.pkwpreset").loadFileAsString(), "first");
    EXPECT_EQ (trash().getChildFile ("files/Fog 2.pkwpreset").loadFileAsString(), "second");
    EXPECT_TRUE (trash().getChildFile ("info/Fog 2.pkwpreset.trashinfo").existsAsFile());
}

TEST_F (TrashTest, PathsAreWrittenPercentEncoded)
{
    const auto file = make (juce::CharPointer_UTF8 ("Caf\xc3\xa9 #1 & 50%.pkwpreset"));
    ASSERT_TRUE (moveFileToTrash (file));

    const auto info = trash().getChildFile ("info").findChildFiles (juce::File::findFiles, false, "*.trashinfo");
    ASSERT_EQ (info.size(), 1);
    EXPECT_TRUE (info[0].loadFileAsString().contains ("/Caf%C3%A9%20%231%20%26%2050%25.pkwpreset\n"));
}

TEST_F (TrashTest, FollowsTheDataHomeTheDesktopNames)
{
    const auto dataHome = home().getChildFile ("data");
    setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

    ASSERT_TRUE (moveFileToTrash (make ("Tram.pkwpreset")));
    EXPECT_TRUE (dataHome.getChildFile ("Trash/files/Tram.pkwpreset").existsAsFile());
    EXPECT_FALSE (trash().exists());
    dataHome.deleteRecursively();
}

TEST_F (TrashTest, RefusesWhatItCannotTakeAndLeavesTheFile)
{
    EXPECT_FALSE (moveFileToTrash (work.getChildFile ("missing.pkwpreset")));
    EXPECT_FALSE (moveFileToTrash (work)); // a folder is not a preset file

    // A trash that cannot be made: its place is taken by a plain file.
    ASSERT_TRUE (trash().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (trash().replaceWithText ("in the way"));
    const auto file = make ("Kept.pkwpreset");
    EXPECT_FALSE (moveFileToTrash (file));
    EXPECT_TRUE (file.existsAsFile());
}
} // namespace
