// The launcher with the real process start: a fake xdg-open first on PATH records the arguments
// it was given, so that these tests see exactly what a file manager or browser would receive.

#include "kits/DataFolderTestKit.h"
#include "kits/MessagePump.h"

#include "editor/platform/Launcher.h"
#include "editor/panel/MainPanel.h"
#include "editor/panel/OptionsMenu.h"
#include "editor/browser/PresetBrowser.h"
#include "editor/updates/MakerSite.h"
#include "engine/PlinkwellProcessor.h"
#include "model/PresetLibrary.h"
#include "model/UserPresetFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Arguments = std::vector<std::string>;

/** The one argument a path must arrive as. */
Arguments only (const juce::String& path) { return { path.toStdString() }; }

juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

// Records its arguments, NUL-separated, into calls/<its pid> (renamed into place whole), then
// waits while the file "hold" exists (for at most 20 s), so that a test can see it still running.
const char* const fakeOpenerScript = R"(#!/bin/sh
dir="$FAKE_OPENER_DIR"
printf '%s\0' "$@" > "$dir/calls/$$.part" && mv "$dir/calls/$$.part" "$dir/calls/$$"
n=0
while [ -e "$dir/hold" ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n + 1)); done
)";

/** A fake xdg-open first on PATH, and the test's working folder in a folder of its own, where a
    command smuggled into a path ("touch pwned") would leave its mark. */
class Launcher : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        folder = home().getChildFile ("launcher");
        folder.deleteRecursively();
        ASSERT_TRUE (folder.getChildFile ("bin").createDirectory().wasOk());
        ASSERT_TRUE (calls().createDirectory().wasOk());
        ASSERT_TRUE (workingFolder().createDirectory().wasOk());

        const auto opener = folder.getChildFile ("bin/xdg-open");
        ASSERT_TRUE (opener.replaceWithText (fakeOpenerScript, false, false, "\n"));
        ASSERT_TRUE (opener.setExecutePermission (true));

        previousPath = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
        setenv ("PATH", (folder.getChildFile ("bin").getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
        setenv ("FAKE_OPENER_DIR", folder.getFullPathName().toRawUTF8(), 1);

        previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
        ASSERT_TRUE (workingFolder().setAsCurrentWorkingDirectory());
    }

    void TearDown() override
    {
        previousWorkingFolder.setAsCurrentWorkingDirectory();
        setenv ("PATH", previousPath.toRawUTF8(), 1);
        unsetenv ("FAKE_OPENER_DIR");
        folder.deleteRecursively();
        DataFolderTest::TearDown();
    }

    juce::File calls() const { return folder.getChildFile ("calls"); }
    juce::File workingFolder() const { return folder.getChildFile ("cwd"); }
    juce::File holdFile() const { return folder.getChildFile ("hold"); }

    /** The argument lists of every finished call of the fake opener, oldest first, then forgets them. */
    std::vector<Arguments> takeCalls (size_t expected)
    {
        pumpMessagesUntil ([&] { return recordedCalls().size() >= expected; }, 20000);

        std::vector<Arguments> lists;

        for (const auto& call : recordedCalls())
        {
            juce::MemoryBlock bytes;
            call.loadFileAsData (bytes);
            Arguments arguments;
            const auto* data = static_cast<const char*> (bytes.getData());

            for (size_t start = 0, i = 0; i < bytes.getSize(); ++i)
            {
                if (data[i] == 0)
                {
                    arguments.emplace_back (data + start, i - start);
                    start = i + 1;
                }
            }

            lists.push_back (arguments);
            call.deleteFile();
        }

        return lists;
    }

    std::vector<juce::File> recordedCalls() const
    {
        auto files = calls().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        std::vector<juce::File> finished;

        for (const auto& file : files)
            if (! file.getFileName().endsWith (".part"))
                finished.push_back (file);

        std::sort (finished.begin(), finished.end(),
                   [] (const auto& a, const auto& b) { return a.getLastModificationTime() < b.getLastModificationTime(); });
        return finished;
    }

    /** Nothing a path could have smuggled in ran: the working folder is still empty. */
    void expectNoCommandRan() const
    {
        const auto left = filesBelow (workingFolder());
        EXPECT_TRUE (left.isEmpty()) << left.joinIntoString (", ");
    }

    juce::File folder;
    juce::String previousPath;
    juce::File previousWorkingFolder;
};

/** Paths that a shell would have read as commands, quoting or word splitting, each inside a
    folder of the temporary HOME. */
std::vector<std::pair<const char*, juce::String>> hostilePaths()
{
    const auto base = home().getFullPathName() + "/packs/";
    return {
        { "command substitution", base + "$(touch pwned)" },
        { "command substitution with output", base + "$(id>pwned)/Pad.pkwpreset" },
        { "backquotes", base + "`touch pwned`" },
        { "double quotes", base + "\"; touch pwned; \"" },
        { "single quotes", base + "'; touch pwned; '" },
        { "semicolon", base + "a; touch pwned" },
        { "pipe", base + "a | touch pwned" },
        { "ampersand", base + "a & touch pwned" },
        { "newline", base + "a\ntouch pwned" },
        { "variable and glob", base + "$HOME/*" },
        { "spaces", base + "My Presets/Deep Pad.pkwpreset" },
        { "non-ASCII letters", base + juce::String (juce::CharPointer_UTF8 ("\xc3\x9c" "bung \xce\xa8 \xe5\x92\x8c\xe5\xbc\xa6")) },
        { "address with a dollar", "https://www.corvessa.example/dl?v=$(touch${IFS}pwned)&a=`touch pwned`" },
    };
}

TEST_F (Launcher, EveryPathArrivesAsExactlyOneArgumentAndNoCommandRuns)
{
    for (const auto& [what, path] : hostilePaths())
    {
        SCOPED_TRACE (what);
        EXPECT_TRUE (openWithDesktop (path));

        const auto lists = takeCalls (1);
        ASSERT_EQ (lists.size(), 1u);
        EXPECT_EQ (lists[0], only (path));
    }

    expectNoCommandRan();
}

TEST_F (Launcher, ReturnsAtOnceAndLeavesNoChildBehind)
{
    ASSERT_TRUE (holdFile().replaceWithText ("hold"));
    EXPECT_TRUE (openWithDesktop (home().getFullPathName()));

    // The opener is still holding (it waits for the file to go), yet the call has returned.
    ASSERT_EQ (takeCalls (1).size(), 1u);
    EXPECT_TRUE (holdFile().existsAsFile());

    // Nothing of it is a child of this process, so no zombie can stay here.
    int status = 0;
    errno = 0;
    EXPECT_EQ (::waitpid (-1, &status, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD);

    holdFile().deleteFile();
}

TEST_F (Launcher, WithoutAnOpenerOnThePathNothingStartsAndItSaysSo)
{
    const auto empty = folder.getChildFile ("empty");
    ASSERT_TRUE (empty.createDirectory().wasOk());
    setenv ("PATH", empty.getFullPathName().toRawUTF8(), 1);

    EXPECT_FALSE (openWithDesktop (home().getFullPathName()));
    EXPECT_FALSE (openWithDesktop ({}));

    int status = 0;
    errno = 0;
    EXPECT_EQ (::waitpid (-1, &status, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD);
}

TEST_F (Launcher, RevealOpensTheFolderItselfOrTheFolderHoldingTheFile)
{
    const auto packs = home().getChildFile ("packs");
    const auto hostile = packs.getChildFile ("$(touch pwned) \"'`;|&");
    ASSERT_TRUE (hostile.createDirectory().wasOk());
    const auto file = hostile.getChildFile ("Pad.pkwpreset");
    ASSERT_TRUE (file.replaceWithText ("x"));

    const struct { const char* what; juce::File target; bool shown; juce::File expected; } cases[] {
        { "a folder", hostile, true, hostile },
        { "a file", file, true, hostile },
        { "a file that has gone, in a folder that is there", hostile.getChildFile ("Gone.pkwpreset"), true, hostile },
        { "a file in a folder that has gone", packs.getChildFile ("gone/Pad.pkwpreset"), false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (revealInFileManager (c.target), c.shown);

        const auto lists = takeCalls (c.shown ? 1 : 0);
        ASSERT_EQ (lists.size(), c.shown ? 1u : 0u);

        if (c.shown)
        {
            EXPECT_EQ (lists[0], only (c.expected.getFullPathName()));
        }
    }

    packs.deleteRecursively();
    expectNoCommandRan();
}

/** The panel and its browser as the editor builds them, with their own desktop hand-overs. */
TEST_F (Launcher, PresetRevealPresetsFolderSiteAndDownloadAllGoThroughIt)
{
    switchOffAutomaticUpdateCheck();
    PlinkwellProcessor processor;
    auto panel = std::make_unique<MainPanel> (processor);
    panel->setBounds (0, 0, MainPanel::canvasWidth, MainPanel::canvasHeight);
    // Only the message box stays recorded: the hand-overs under test are the system's own.
    panel->desktop.showMessage = [] (juce::Component*, const juce::String&, const juce::String&) {};

    PresetBrowser* browser = nullptr;
    for (auto* child : panel->getChildren())
        if (auto* found = dynamic_cast<PresetBrowser*> (child))
            browser = found;

    ASSERT_NE (browser, nullptr);

    // A preset pack unpacked into a folder whose name is a command.
    ParameterValues values = defaultParameterValues();
    const juce::File saved (saveUserPreset ("Pack Pad", "Other", values.data(), makePresetDefaultPattern()));
    ASSERT_TRUE (saved.existsAsFile());
    const auto pack = presetsFolder().getChildFile ("$(id>pwned) \"`touch pwned`\"");
    ASSERT_TRUE (pack.createDirectory().wasOk());
    const auto preset = pack.getChildFile ("Pack Pad.pkwpreset");
    ASSERT_TRUE (saved.moveFileTo (preset));

    browser->refresh();
    const auto& rows = browser->getRows();
    const auto row = std::find_if (rows.begin(), rows.end(), [&] (const PresetInfo& p) { return p.file == preset; });
    ASSERT_NE (row, rows.end());
    browser->getList().selectRow ((int) (row - rows.begin()));

    browser->revealSelected();
    auto lists = takeCalls (1);
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0], only (pack.getFullPathName()));

    OptionsMenu::handleResult (&panel->getOptionsMenu(), OptionsMenuItem::openPresetsFolder);
    lists = takeCalls (1);
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0], only (presetsFolder().getFullPathName()));

    OptionsMenu::handleResult (&panel->getOptionsMenu(), OptionsMenuItem::openMakerSite);
    lists = takeCalls (1);
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0], only (pkw::updates::makerSiteUrl()));

    const juce::String download = "https://www.corvessa.example/dl/Plinkwell.exe?from=$(touch${IFS}pwned)";
    panel->getUpdateFlow().showUpdateBanner ({ "1.0.9", "https://www.corvessa.example/plinkwell", {}, download });
    panel->getUpdateFlow().downloadRelease();
    lists = takeCalls (1);
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0], only (download));

    panel.reset();
    expectNoCommandRan();
}
} // namespace
