#pragma once

#include "model/SettingsStore.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <csignal>
#include <string>
#include <sys/resource.h>

/** Helpers for the data-file tests: an empty data folder per test inside the temporary HOME,
    whole-file reads and writes, and a file-size limit under which writes fail as on a full disk. */

/** Starts and ends every test with no data folder. Refuses to run, and so to delete anything,
    unless the data folder lies inside the temporary HOME that the test runner made. */
class DataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const juce::File home (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
        ASSERT_TRUE (home.getFileName().startsWith ("plinkwell-test-home-")) << home.getFullPathName();
        ASSERT_TRUE (userDataFolder().isAChildOf (home)) << userDataFolder().getFullPathName();
        inTemporaryHome = true;
        removeCompanyFolder();
    }

    void TearDown() override
    {
        if (inTemporaryHome)
            removeCompanyFolder();
    }

    // The folder above the data folder, which some tests replace by a plain file.
    static void removeCompanyFolder()
    {
        const auto company = userDataFolder().getParentDirectory();

        if (! company.deleteFile())
            company.deleteRecursively();
    }

private:
    bool inTemporaryHome = false;
};

/** Switches the editor's automatic update check off in the settings file. Every test that
    builds a panel or an editor calls it first, so that none of them ever sends a request. */
inline void switchOffAutomaticUpdateCheck()
{
    saveSettings ({ { SettingsKey::autoUpdateCheck, "0" } });
}

inline void writeBytes (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

inline std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return { static_cast<const char*> (data.getData()), data.getSize() };
}

/** Every file below folder, as sorted paths relative to it. */
inline juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray paths;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        paths.add (file.getRelativePathFrom (folder));

    paths.sort (false);
    return paths;
}

/** While it lives, no file of this process can grow beyond the given size: a write past it
    stores what fits and then fails, as on a full disk. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        // Without this the kernel would end the process at the first write past the limit.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
