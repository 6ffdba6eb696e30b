#include "kits/DataFolderTestKit.h"
#include "kits/MessagePump.h"

#include "engine/PlinkwellProcessor.h"
#include "engine/ProcessorPresetAdapter.h"
#include "model/FavoritesStore.h"
#include "model/PresetLibrary.h"
#include "model/PresetSession.h"
#include "model/UserPresetFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

namespace
{
const juce::String goldenRipple = "factory:Golden Ripple";

/** What a view of the session heard, and whether every call came on the message thread. */
struct HeardChanges : PresetSession::Listener
{
    void currentPresetChanged() override { note (current); }
    void presetListChanged() override { note (lists); }
    void favouritesChanged() override { note (favourites); }

    void note (int& count)
    {
        ++count;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    int current = 0, lists = 0, favourites = 0;
    bool onMessageThread = true;
};

/** The editor's preset session over a real processor, as a main panel builds it. */
struct SessionRig
{
    SessionRig() { session.addListener (heard); }
    ~SessionRig() { session.removeListener (heard); }

    PlinkwellProcessor processor;
    ProcessorPresetAdapter instrument { processor };
    PresetSession session { instrument };
    HeardChanges heard;
};

class PresetSessionTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        rig = std::make_unique<SessionRig>();
    }

    void TearDown() override
    {
        rig.reset();
        pumpMessages (5);
        DataFolderTest::TearDown();
    }

    /** An own preset written as the save dialog writes it; its list key. */
    juce::String writeOwnPreset (const juce::String& name, const juce::String& category = "Other")
    {
        const auto values = defaultParameterValues();
        const juce::File file (saveUserPreset (name, category, values.data(), makePresetDefaultPattern()));
        EXPECT_TRUE (file.existsAsFile()) << name;
        return userPresetKey (file);
    }

    /** Makes a key current without applying anything, as a loaded state does. */
    void makeCurrent (const juce::String& key)
    {
        processor().setPresetBaseline (key, key.fromLastOccurrenceOf (":", false, false));
    }

    PlinkwellProcessor& processor() { return rig->processor; }
    PresetSession& session() { return rig->session; }
    HeardChanges& heard() { return rig->heard; }

    std::unique_ptr<SessionRig> rig;
};

juce::String keyOfLastFactoryPreset() { return factoryPresets().back().key; }
juce::String keyOfFirstFactoryPreset() { return factoryPresets().front().key; }
} // namespace

TEST_F (PresetSessionTest, StepsThroughTheListAndWrapsRoundAtBothEnds)
{
    const auto a = writeOwnPreset ("A");
    const auto b = writeOwnPreset ("B");

    const struct
    {
        const char* from;
        juce::String start;
        int delta;
        juce::String expected;
    } cases[] {
        { "the last factory preset, on", keyOfLastFactoryPreset(), 1, a },
        { "the first own preset, back", a, -1, keyOfLastFactoryPreset() },
        { "the last entry, on", b, 1, keyOfFirstFactoryPreset() },
        { "the first entry, back", keyOfFirstFactoryPreset(), -1, b },
        { "the second factory preset, on", factoryPresets()[1].key, 1, factoryPresets()[2].key },
        { "no preset, on", {}, 1, keyOfFirstFactoryPreset() },
        { "no preset, back", {}, -1, b },
        { "a preset in no list, on", "factory:No Such Preset", 1, keyOfFirstFactoryPreset() },
        { "a preset in no list, back", "factory:No Such Preset", -1, b },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        makeCurrent (c.start);
        processor().setParameterValue (ParameterIndex::volume, -30.0f);
        session().stepPreset (c.delta);

        EXPECT_EQ (processor().getPresetKey(), c.expected);
        EXPECT_EQ (session().getCurrentPreset().key, c.expected);
        EXPECT_FALSE (session().getCurrentPreset().modified);
        EXPECT_FALSE (processor().isPresetModified());
    }
}

TEST_F (PresetSessionTest, StepsReadTheFoldersOnlyWhenTheListIsOutOfDate)
{
    const auto a = writeOwnPreset ("A");
    const auto b = writeOwnPreset ("B");
    const auto c = writeOwnPreset ("C");
    const auto fileOf = [] (const juce::String& key) { return presetsFolder().getChildFile (key.fromFirstOccurrenceOf (":", false, false)); };

    // Stepping over presets that are all still there reads the list once.
    makeCurrent (keyOfLastFactoryPreset());
    session().stepPreset (1);
    session().stepPreset (1);
    session().stepPreset (-1);
    EXPECT_EQ (processor().getPresetKey(), a);
    EXPECT_EQ (heard().lists, 1);

    {
        SCOPED_TRACE ("the next preset's file deleted by another program");
        ASSERT_TRUE (fileOf (b).deleteFile());
        session().stepPreset (1);
        EXPECT_EQ (processor().getPresetKey(), c) << "over the gone file, to the next one there";
        EXPECT_EQ (heard().lists, 2);
        const auto& listed = session().getPresets();
        EXPECT_TRUE (std::none_of (listed.begin(), listed.end(), [&b] (const PresetInfo& p) { return p.key == b; }));
    }

    {
        SCOPED_TRACE ("the current preset's own file deleted by another program");
        ASSERT_TRUE (fileOf (c).deleteFile());
        session().stepPreset (-1);
        EXPECT_EQ (processor().getPresetKey(), a) << "a preset that is gone steps back from the end";
        EXPECT_EQ (heard().lists, 3);
    }

    juce::String d;

    {
        SCOPED_TRACE ("a preset added by another program");
        d = writeOwnPreset ("D");
        session().stepPreset (1);
        EXPECT_EQ (processor().getPresetKey(), keyOfFirstFactoryPreset()) << "not listed until the list is read again";
        EXPECT_EQ (heard().lists, 3);

        session().refresh();
        EXPECT_EQ (heard().lists, 4);
        makeCurrent (a);
        session().stepPreset (1);
        EXPECT_EQ (processor().getPresetKey(), d);
    }

    {
        SCOPED_TRACE ("a loaded state's own preset that the list lacks");
        const auto e = writeOwnPreset ("E");
        makeCurrent (e);
        session().stepPreset (-1);
        EXPECT_EQ (processor().getPresetKey(), d) << "its neighbour, not an end of the list";
        EXPECT_EQ (heard().lists, 5);
    }

    EXPECT_TRUE (heard().onMessageThread);
}

TEST_F (PresetSessionTest, SavingWritesTheCleanedNameAndMakesItCurrentUnderTheKeyTheListGivesIt)
{
    const struct
    {
        const char* typed;
        const char* category;
        const char* key;
    } cases[] {
        { "Night/Drive?", "Techno", "user:Techno/NightDrive.pkwpreset" },
        { "  Deep Pad ", "Ambient", "user:Other/Deep Pad.pkwpreset" },
        { "...", "Minimal", "user:Minimal/My Chords.pkwpreset" },
    };

    auto volume = -10.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        processor().setParameterValue (ParameterIndex::volume, --volume);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return session().getCurrentPreset().modified; }));
        const auto lists = heard().lists;

        const auto key = session().saveAs (c.typed, c.category);

        EXPECT_EQ (key, c.key);
        EXPECT_EQ (processor().getPresetKey(), key);
        EXPECT_EQ (processor().getPresetName(), juce::String (c.key).fromFirstOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false));
        EXPECT_FALSE (processor().isPresetModified());
        EXPECT_EQ (session().getCurrentPreset().key, key);
        EXPECT_FALSE (session().getCurrentPreset().modified);
        EXPECT_EQ (heard().lists, lists + 1);

        const auto listed = listPresets();
        EXPECT_TRUE (std::any_of (listed.begin(), listed.end(), [&key] (const PresetInfo& p) { return p.key == key; }));
        ASSERT_NE (session().findPreset (key), nullptr);
        EXPECT_EQ (heard().lists, lists + 1) << "the list already holds it";
    }

    // Nothing written, nothing changed.
    ASSERT_TRUE (presetsFolder().deleteRecursively());
    writeBytes (presetsFolder(), "not a folder");
    const auto before = processor().getPresetKey();
    EXPECT_EQ (session().saveAs ("Lost", "Techno"), "");
    EXPECT_EQ (processor().getPresetKey(), before);
    EXPECT_EQ (session().getCurrentPreset().key, before);
}

TEST_F (PresetSessionTest, FavouritesWrittenByOneSessionReachEverySessionOfTheProcess)
{
    SessionRig other; // another editor, of another instrument, on the same preset
    const auto b = writeOwnPreset ("B");
    ASSERT_EQ (session().getCurrentPreset().key, goldenRipple);

    const struct
    {
        const char* action;
        std::function<void()> act;
        juce::StringArray file;
        bool starred;
    } steps[] {
        { "the header's star", [this] { session().toggleFavourite(); }, { goldenRipple }, true },
        { "another editor's row star", [&] { other.session.toggleFavourite (b); }, { goldenRipple, b }, true },
        { "another editor's header star", [&] { other.session.toggleFavourite(); }, { b }, false },
        { "a deletion", [this, b] { session().presetDeleted ({ b, "B", "Other", false, {}, {}, {} }); }, {}, false },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.action);
        const auto heardHere = heard().favourites;
        const auto heardThere = other.heard.favourites;
        step.act();

        EXPECT_EQ (loadFavorites(), step.file);

        for (auto* s : { &session(), &other.session })
        {
            EXPECT_EQ (s->getFavourites(), step.file);
            EXPECT_EQ (s->getCurrentPreset().favourite, step.starred);
        }

        EXPECT_EQ (heard().favourites, heardHere + 1);
        EXPECT_EQ (other.heard.favourites, heardThere + 1);
    }

    // Without a preset the header's star writes nothing.
    makeCurrent ({});
    ASSERT_TRUE (favoritesFile().deleteFile());
    session().toggleFavourite();
    EXPECT_FALSE (favoritesFile().exists());
    EXPECT_FALSE (session().getCurrentPreset().favourite);
}

TEST_F (PresetSessionTest, ModifiedFlagAndNameFollowEveryChangeAndArriveOnTheMessageThread)
{
    const auto& factory = factoryPresets();
    const auto golden = *std::find_if (factory.begin(), factory.end(), [] (const PresetInfo& p) { return p.key == goldenRipple; });
    ASSERT_NE (factory.front().key, goldenRipple);
    auto& cutoff = *processor().valueTreeState.getParameter ("cutoff");

    // A state saved with another preset current, to be loaded by the host.
    juce::MemoryBlock otherState;
    {
        PlinkwellProcessor saved;
        saved.applyPreset (factory.front());
        saved.getStateInformation (otherState);
    }

    const struct
    {
        const char* change;
        std::function<void()> make;
        juce::String name;
        bool modified;
    } cases[] {
        { "a knob moved in the editor", [&] { cutoff.setValueNotifyingHost (cutoff.getValue() * 0.5f); }, golden.name, true },
        { "a host's automation, on its own thread",
          [&] { std::thread ([&] { cutoff.setValueNotifyingHost (cutoff.getValue() * 0.5f); }).join(); }, golden.name, true },
        { "a pattern edit committed",
          [&] { auto pattern = processor().getPattern(); pattern.lanes[0].v[31] = 1.0f - pattern.lanes[0].v[31]; processor().setPattern (pattern); },
          golden.name, true },
        { "a preset applied elsewhere", [&] { processor().applyPreset (factory.front()); }, factory.front().name, false },
        { "a project loaded by the host, on its own thread",
          [&] { std::thread ([&] { processor().setStateInformation (otherState.getData(), (int) otherState.getSize()); }).join(); },
          factory.front().name, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        session().applyPreset (golden);
        pumpMessages (20);
        ASSERT_FALSE (session().getCurrentPreset().modified);
        const auto told = heard().current;

        c.make();
        EXPECT_EQ (heard().current, told) << "told later, never from inside the change";

        // Looking for changes elsewhere as the panel's refresh does, a few times a second.
        EXPECT_TRUE (pumpMessagesUntil ([&]
        {
            rig->instrument.checkForChangesElsewhere();
            return heard().current > told;
        }));
        pumpMessages (300); // time for any further word that would come
        EXPECT_EQ (heard().current, told + 1) << "one change, told once";
        EXPECT_EQ (session().getCurrentPreset().name, c.name);
        EXPECT_EQ (session().getCurrentPreset().modified, c.modified);
        EXPECT_EQ (session().getCurrentPreset().modified, processor().isPresetModified());
    }

    EXPECT_TRUE (heard().onMessageThread);
}

TEST (ProcessorPresetAdapter, TellsOfABurstOfChangesOnceOnTheMessageThread)
{
    PlinkwellProcessor processor;
    ProcessorPresetAdapter adapter (processor);
    int calls = 0;
    bool onMessageThread = true;
    adapter.setChangeCallback ([&]
    {
        ++calls;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    auto& drive = *processor.valueTreeState.getParameter ("drive");
    const auto burst = [&drive]
    {
        for (int i = 0; i < 100; ++i)
            drive.setValueNotifyingHost ((float) (i % 10) / 10.0f);
    };

    const struct
    {
        const char* burst;
        std::function<void()> make;
    } cases[] {
        { "100 values from the editor", burst },
        { "100 values of a host's automation", [&] { std::thread (burst).join(); } },
        { "3 pattern hand-overs", [&] { for (int i = 0; i < 3; ++i) processor.setPattern (makeDefaultPattern()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.burst);
        pumpMessages (300);
        calls = 0;

        c.make();
        EXPECT_EQ (calls, 0);
        EXPECT_TRUE (pumpMessagesUntil ([&]
        {
            adapter.checkForChangesElsewhere();
            return calls > 0;
        }));
        pumpMessages (300);
        adapter.checkForChangesElsewhere();
        EXPECT_EQ (calls, 1) << "a second look finds nothing new";
    }

    EXPECT_TRUE (onMessageThread);

    // An emptied callback is never called again.
    adapter.setChangeCallback (nullptr);
    burst();
    pumpMessages (300);
    EXPECT_EQ (calls, 1);
}
