// The processor with its audio callback on a thread of its own, as every host runs it, while the
// message thread does what hosts and editors do meanwhile. Run under scripts/sanitize, the thread
// sanitizer checks each hand-over between the two.

#include "kits/ProcessorTestKit.h"

#include "editor/PlinkwellEditor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <tuple>

TEST (ProcessorThreads, PresetsStatesAndKeysChangedWhileAudioRendersLeaveTheStateWhole)
{
    ProcessorRig rig (48000.0, 256);
    rig.set (ParameterIndex::seqOn, 1.0f); // the audio thread reads the handed-over pattern
    auto& processor = rig.processor;

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    bool finite = true;

    std::thread audio ([&]
    {
        while (! stop.load())
        {
            const auto block = blocks.load();
            std::vector<std::pair<int, juce::MidiMessage>> input;
            if (block % 16 == 0)
                input.push_back ({ 0, ProcessorRig::on (57 + block % 5) });
            else if (block % 16 == 9)
                input.push_back ({ 17, ProcessorRig::off (57 + (block - 9) % 5) });

            rig.render (input);
            finite = finite && rig.blockFinite();
            blocks.store (block + 1);
        }
    });

    // Each step waits for the audio thread to render, so both threads overlap every change.
    auto letAudioRun = [&]
    {
        const auto until = blocks.load() + 2;
        while (blocks.load() < until)
            std::this_thread::yield();
    };

    const auto& presets = factoryPresets();
    ASSERT_GE (presets.size(), 2u);
    juce::MemoryBlock firstState;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (presets[i].name);
        processor.applyPreset (presets[i]);
        processor.keyboardState.noteOn (1, 60 + (int) (i % 12), 0.8f);
        letAudioRun();

        // What an editor polls, and what a host saves.
        [[maybe_unused]] const auto shown = std::make_tuple (processor.feedback.currentChord.read(), processor.feedback.playheads.read(),
                                                             processor.feedback.soundingNotes.read(), processor.feedback.peakLevel.load());
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        if (i == 0)
            firstState = state;

        processor.setParameterValue (ParameterIndex::cutoff, 200.0f + 100.0f * (float) i);
        processor.keyboardState.noteOff (1, 60 + (int) (i % 12), 0.0f);
        letAudioRun();
    }

    // A host restoring a saved project while the audio keeps running.
    processor.setStateInformation (firstState.getData(), (int) firstState.getSize());
    letAudioRun();

    stop.store (true);
    audio.join();

    EXPECT_TRUE (finite);
    EXPECT_GE (blocks.load(), 4 * (int) presets.size());

    PlinkwellProcessor fresh;
    fresh.applyPreset (presets[0]);
    const auto restored = processor.getAllParameterValues();
    const auto expected = fresh.getAllParameterValues();
    for (int p = 0; p < parameterCount; ++p)
    {
        SCOPED_TRACE (getParameterSpec (p).id);
        EXPECT_FLOAT_EQ (restored[(size_t) p], expected[(size_t) p]);
    }
    EXPECT_TRUE (patternsEqual (processor.getPattern(), fresh.getPattern()));
    EXPECT_EQ (processor.getPresetName(), presets[0].name);
}

namespace
{
/** A pattern that differs from its neighbours in every lane's length and every step, so that a
    copy holding parts of two of them matches neither. */
Pattern numberedPattern (int number)
{
    Pattern pattern;

    for (int lane = 0; lane < laneCount; ++lane)
    {
        const auto& info = laneInfo (lane);
        auto& l = pattern.lanes[(size_t) lane];
        l.len = 1 + (number + lane) % maxLaneSteps;

        for (int s = 0; s < maxLaneSteps; ++s)
        {
            const auto steps = (int) (info.maxValue - info.minValue) + 1;
            l.v[(size_t) s] = info.minValue + (float) ((number + s) % juce::jmax (steps, 2));
            l.v[(size_t) s] = juce::jlimit (info.minValue, info.maxValue, l.v[(size_t) s]);
        }
    }

    return pattern;
}

/** What a saved state holds of the preset and pattern. */
struct SavedSound
{
    juce::String name, key, pattern;

    bool operator< (const SavedSound& other) const
    {
        return std::tie (name, key, pattern) < std::tie (other.name, other.key, other.pattern);
    }
};
} // namespace

TEST (ProcessorThreads, HostSavesWhileTheEditorCommitsPatternsAndAppliesPresetsHoldWhatWasCommitted)
{
    PlinkwellProcessor processor;
    const auto& presets = factoryPresets();
    ASSERT_GE (presets.size(), 4u);

    constexpr int patternKinds = 64;
    std::vector<Pattern> patterns;
    std::vector<juce::String> patternTexts;

    for (int k = 0; k < patternKinds; ++k)
    {
        patterns.push_back (numberedPattern (k));
        patternTexts.push_back (patternToJson (patterns.back()));
    }

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };
    std::vector<SavedSound> saved;

    std::thread host ([&]
    {
        while (! stop.load())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

            if (xml != nullptr)
                saved.push_back ({ xml->getStringAttribute ("presetName"), xml->getStringAttribute ("presetKey"),
                                   xml->getStringAttribute ("pattern") });

            saves.store (saves.load() + 1);
        }
    });

    // Commits back to back, a preset now and then, each preset followed by every pattern.
    constexpr int savesWanted = 1000;
    constexpr int commitsPerPreset = 4 * patternKinds;
    std::vector<PresetInfo> applied;
    const auto before = SavedSound { processor.getPresetName(), processor.getPresetKey(), patternToJson (processor.getPattern()) };

    const auto presetsUsed = std::min<size_t> (presets.size(), 16);

    for (int commit = 0; saves.load() < savesWanted || commit < (int) presetsUsed * commitsPerPreset; ++commit)
    {
        if (commit % commitsPerPreset == 0)
        {
            applied.push_back (presets[applied.size() % presetsUsed]);
            processor.applyPreset (applied.back());
        }

        processor.setPattern (patterns[(size_t) (commit % patternKinds)]);
    }

    stop.store (true);
    host.join();

    // What was ever current together: the sound before, each preset with its own pattern, and
    // each preset with every pattern committed after it.
    std::set<SavedSound> committed { before };

    for (const auto& preset : applied)
    {
        committed.insert ({ preset.name, preset.key, patternToJson (preset.pattern) });

        for (const auto& text : patternTexts)
            committed.insert ({ preset.name, preset.key, text });
    }

    ASSERT_GE (saved.size(), (size_t) savesWanted);
    int unknown = 0;

    for (const auto& sound : saved)
        unknown += committed.count (sound) == 0 ? 1 : 0;

    EXPECT_EQ (unknown, 0) << "saved states holding a pattern, name or key that was never made current together";
}

TEST (ProcessorThreads, HostSavesWhileTheEditorChangesItsScaleHoldAScaleThatWasSet)
{
    PlinkwellProcessor processor;
    PlinkwellEditor editor (processor);

    // The scales the editor takes, 0.01 apart, each stored as the float it was set as.
    std::vector<double> scales;

    for (int step = 0; step <= 110; ++step)
        scales.push_back ((double) (0.5f + 0.01f * (float) step));

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };
    int unreadable = 0;
    std::vector<juce::String> savedScales;

    std::thread host ([&]
    {
        while (! stop.load())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

            if (xml == nullptr)
                ++unreadable;
            else
                savedScales.push_back (xml->getStringAttribute ("uiScale"));

            saves.store (saves.load() + 1);
        }
    });

    constexpr int savesWanted = 1000;

    for (size_t change = 0; saves.load() < savesWanted; ++change)
        editor.setScale ((float) scales[change % scales.size()]);

    stop.store (true);
    host.join();

    EXPECT_EQ (unreadable, 0);
    ASSERT_GE (savedScales.size(), (size_t) savesWanted);
    int unknown = 0;

    // Every save holds a scale: the editor set one before the host began.
    for (const auto& text : savedScales)
    {
        const auto value = text.getDoubleValue();
        const auto set = std::any_of (scales.begin(), scales.end(), [value] (double s) { return std::abs (s - value) < 1.0e-6; });
        unknown += text.isNotEmpty() && set ? 0 : 1;
    }

    EXPECT_EQ (unknown, 0) << "saved states holding no scale, or one the editor never set";
}

namespace
{
/** A chord whose every field follows from its number, so a read mixing two shows. */
ChordFeedback numberedChord (int number)
{
    ChordFeedback chord;
    chord.root = 24 + number % 80;
    chord.noteCount = 1 + number % 7;

    for (int i = 0; i < ChordFeedback::maxNotes; ++i)
        chord.notes[(size_t) i] = i < chord.noteCount ? chord.root + i * (1 + number % 5) : -1;

    chord.changeCount = number;
    return chord;
}

PlayheadFeedback numberedPlayheads (int number)
{
    PlayheadFeedback playheads;

    for (int lane = 0; lane < laneCount; ++lane)
        playheads.laneSteps[(size_t) lane] = (number + lane) % maxLaneSteps;

    playheads.stepCount = number;
    playheads.running = number % 2 == 0;
    return playheads;
}

/** One thread publishes numbered values while this one reads them back: readsWanted reads, and
    on until they have seen at least changesWanted new values (a loaded machine may hold the
    writer back). After each write the writer idles for a random time of up to twice as long as
    the write took, so that, however fast or slow the build, reads keep running into writes and
    still find gaps to finish in. Every read must be exactly one published value. Returns the
    reads that were not. */
template <typename Value>
int mixedReads (Value (*numbered) (int), int (*numberOf) (const Value&), int readsWanted, int changesWanted)
{
    using Clock = std::chrono::steady_clock;
    Published<Value> cell;
    cell.publish (numbered (0));
    std::atomic<bool> stop { false };

    std::thread writer ([&]
    {
        juce::Random random (4242);

        for (int number = 1; ! stop.load(); ++number)
        {
            const auto start = Clock::now();
            cell.publish (numbered (number % 1000000));
            const auto took = Clock::now() - start;
            const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration> (took * (2.0 * random.nextDouble()));

            while (Clock::now() < until && ! stop.load()) {}
        }
    });

    int mixed = 0;
    int changes = 0;
    int last = 0;
    const auto giveUp = juce::Time::getMillisecondCounter() + 60000; // a guard against a hang

    for (int reads = 0; (reads < readsWanted || changes < changesWanted) && juce::Time::getMillisecondCounter() < giveUp; ++reads)
    {
        const auto value = cell.read();
        const auto number = numberOf (value);
        mixed += value == numbered (number) ? 0 : 1;
        changes += number != last ? 1 : 0;
        last = number;
    }

    stop.store (true);
    writer.join();

    // The reads met the writer at work, or they prove nothing.
    EXPECT_GE (changes, changesWanted);
    return mixed;
}
} // namespace

TEST (ProcessorThreads, ChordsAndPlayheadsPublishedOnOneThreadAreReadWholeOnAnother)
{
    constexpr int reads = 50000;
    constexpr int changes = 100;

    EXPECT_EQ (mixedReads<ChordFeedback> (numberedChord, [] (const ChordFeedback& c) { return c.changeCount; }, reads, changes), 0)
        << "reads holding the notes of one chord with the root of another";
    EXPECT_EQ (mixedReads<PlayheadFeedback> (numberedPlayheads, [] (const PlayheadFeedback& p) { return p.stepCount; }, reads, changes), 0)
        << "reads holding the lane steps of one step with the counter of another";
}
