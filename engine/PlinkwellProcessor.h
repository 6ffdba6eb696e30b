#pragma once

#include "engine/EditorLink.h"
#include "engine/EffectSettings.h"
#include "engine/EngineFeedback.h"
#include "engine/effects/Chorus.h"
#include "engine/effects/Drive.h"
#include "engine/effects/MasterStage.h"
#include "engine/voice/EngineRecords.h"
#include "engine/effects/SpaceReverb.h"
#include "engine/TailLength.h"
#include "engine/effects/TapeEcho.h"
#include "engine/voice/VoiceEngine.h"
#include "model/ParameterLayout.h"
#include "model/ParameterTable.h"
#include "model/Pattern.h"
#include "model/PresetLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <memory>

/** The MIDI numbers the instrument reads and writes. */
namespace midiNumbers
{
/** The upper four bits of a channel message's status byte; from systemStatus up no channel. */
enum Status : int
{
    noteOffStatus = 0x80,
    noteOnStatus = 0x90,
    controllerStatus = 0xb0,
    pitchBendStatus = 0xe0,
    systemStatus = 0xf0
};

/** The controllers the instrument answers to. */
enum Controller : int
{
    modWheelController = 1,
    sustainController = 64,
    allSoundOffController = 120,
    allNotesOffController = 123
};

/** How far pitch bend reaches either way, in semitones. */
constexpr float pitchBendRangeSemitones = 2.0f;
} // namespace midiNumbers

/** The instrument as the host sees it: buses, parameters, programs, state and the audio callback. */
class PlinkwellProcessor : public juce::AudioProcessor,
                           private juce::AudioProcessorValueTreeState::Listener,
                           private juce::Timer
{
public:
    PlinkwellProcessor();
    ~PlinkwellProcessor() override;

    //==========================================================================
    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==========================================================================
    // Parameter access (message thread).
    void setParameterValue (int index, float value);
    float getParameterValue (int index) const;
    void setAllParameterValues (const ParameterValues& values);
    ParameterValues getAllParameterValues() const;

    /** Loads a preset's values and pattern; a preset that cannot be read changes nothing. */
    void applyPreset (const PresetInfo& preset);

    /** True when a preset is current and the sound has left it. */
    bool isPresetModified() const;

    /** Takes the current sound as the preset named here (after saving a user preset). */
    void setPresetBaseline (const juce::String& key, const juce::String& name);

    juce::String getPresetName() const;
    juce::String getPresetKey() const;

    /** Hands a whole pattern to the audio thread (message thread; may spin briefly). */
    void setPattern (const Pattern& pattern);
    Pattern getPattern() const;

    /** A property that the editor keeps on the root of the state tree, so that it travels with a
        saved state ("uiScale"). Set and read only through these, under the lock that a host's
        save and restore take around the tree. Message thread. */
    void setStateProperty (const juce::Identifier& name, const juce::var& value);
    juce::var getStateProperty (const juce::Identifier& name, const juce::var& defaultValue) const;

    //==========================================================================
    juce::AudioProcessorValueTreeState valueTreeState;
    juce::MidiKeyboardState keyboardState;
    juce::ChangeBroadcaster patternBroadcaster;

    // Written by the audio thread, polled by the editor without locking.
    EngineFeedback feedback;

    /** The parameters' plain values by index (JUCE's atomics). */
    std::array<std::atomic<float>*, parameterCount> rawValues {};

    /** What the editor's views read: the parameters, the feedback and the on-screen keyboard. */
    EditorLink editorLink() noexcept { return { valueTreeState, rawValues, feedback, keyboardState }; }

    //==========================================================================
    /** Silence costs nothing: a slice with no voice sounding, no MIDI, no sequencer step and every
        effect asleep is not rendered, and each effect sleeps through the silence it is given. On
        from construction; switched off (before rendering), every slice and effect runs in full,
        which the tests compare against. */
    void setSilenceSkipping (bool on) noexcept;

    /** Slices written as silence without rendering, since construction. */
    int64_t silentSliceCount() const noexcept { return silentSlices; }

private:
    // Host beat positions beyond this are nonsense and count as no position.
    static constexpr double maxHostBeat = 1.0e9;

    // A host that asks for a block before it names a usable rate gets a common one.
    static constexpr double fallbackSampleRate = 44100.0;

    // The buses hold one slice: never shorter than this, so that a host announcing tiny blocks
    // and then sending longer ones (hosts do) still has them rendered in few slices.
    static constexpr int minimumSliceSize = 512;

    // Without a host tempo the instrument runs at 120 BPM; a reported tempo is held to the range
    // its tempo-synced times are made for.
    static constexpr double tempoWithoutHost = 120.0;
    static constexpr double lowestTempo = 20.0;
    static constexpr double highestTempo = 999.0;

    // MOVE at 100 % swings the filter cutoff this many semitones either way, once per MOVE RATE.
    static constexpr float maxMoveSemitones = 30.0f;

    // A step due within this much of a sample (in samples: the beat clock's rounding) plays on it.
    static constexpr double stepTimeTolerance = 1.0e-6;

    // Block rendering.
    void updateEngineSettings() noexcept;
    void readTransport() noexcept;
    void renderBlock (float* left, float* right, int numSamples, const juce::MidiBuffer& midi, int blockSliceStart) noexcept;
    void renderUntil (int target) noexcept;
    void renderSlice (int target) noexcept;
    void prepareEffects();
    EffectSettings effectSettings() const noexcept;
    void processEffects (int numSamples) noexcept;
    bool effectsAsleep() const noexcept;
    bool sliceIsSilent (const juce::MidiBuffer& midi, int numSamples) const noexcept;
    void renderSilentSlice (float* left, float* right, int numSamples) noexcept;

    MasterStage::Settings masterSettings() const noexcept;
    MasterStage::Clock sliceClock() const noexcept;

    // Live MIDI.
    void handleMidiMessage (const juce::MidiMessage& message, int offset) noexcept;
    void handleNoteOn (int key, int velocity, int offset) noexcept;
    void handleNoteOff (int key) noexcept;
    void handleController (int controller, int value, int offset) noexcept;
    void handleSustainPedal (bool down) noexcept;
    void handleAllNotesOff() noexcept;
    void handlePitchBend (int bend, int offset) noexcept;
    void releaseLiveNote (int key) noexcept;
    void removeHeldNote (int key) noexcept;
    bool isKeyHeld (int key) const noexcept;
    void triggerLiveChord (int key, float velocity) noexcept;
    void publishChord() noexcept;

    // Sequencer.
    bool sequencerSwitchedOn() const noexcept;
    SequencerTrigger::Mode sequencerTriggerMode() const noexcept;
    double stepDivision() const noexcept;
    double stepBeatPosition (juce::int64 step) const noexcept;
    juce::int64 stepIndexAt (double beat) const noexcept;
    void updateSequencerClock() noexcept;
    void startSequencer (int offset) noexcept;
    void stopSequencer() noexcept;
    void fireSequencerStep (juce::int64 step) noexcept;
    void publishSequencerRunning (bool running) noexcept;
    int currentSequencerRoot() const noexcept;

    // MIDI output.
    void writeMidiOutput (juce::MidiBuffer& midi, int numSamples) noexcept;
    void sendAllMidiNotesOff (juce::MidiBuffer& midi, int sample) noexcept;

    //==========================================================================
    VoiceEngine voiceEngine;
    Drive drive;
    Chorus chorus;
    TapeEcho tapeEcho;
    SpaceReverb spaceReverb;
    MasterStage masterStage;
    ParameterValues parameterSnapshot {};
    VoiceSettings voiceSettings;
    ChordSettings chordSettings;
    Pattern activePattern;
    juce::AudioBuffer<float> busStorage; // Buses::count channels of sliceSize samples
    Buses buses {};                      // into busStorage
    int sliceSize = 0;
    int sliceStart = 0;
    MidiOutQueue midiOutQueue;
    std::array<juce::uint8, 128> midiOutNoteCounts {};
    double sampleRate = fallbackSampleRate;

    bool hostPlaying = false;
    double hostBeat = 0.0;
    double bpm = tempoWithoutHost;

    double sliceStartBeat = 0.0;
    double beatsPerSample = 0.0;
    double freeRunBeat = 0.0;
    double expectedHostBeat = -1.0;
    bool wasHostPlaying = false;
    bool sequencerActive = false;
    bool latched = false;
    juce::int64 nextStep = 0;
    int lastRateIndex = -1;
    int chordIdCounter = 0;
    int sequencerRoot = 57;
    int lastLiveKey = -1;

    std::array<int, 16> heldKeys {};
    int heldKeyCount = 0;
    std::array<bool, 128> sustainedKeys {};
    bool sustainPedal = false;
    float modWheel = 0.0f;
    float pitchBend = 0.0f;

    bool skipSilence = true;
    int64_t silentSlices = 0;
    uint64_t chanceRandom = 99; // the step-chance generator, seeded once per processor

    juce::SpinLock patternLock;
    Pattern pendingPattern;
    std::atomic<bool> patternPending { true };

    /** Gives the audio thread a pattern and makes it the editable one; presetStateLock is held. */
    void handOverPattern (const Pattern& pattern);
    void setPresetNameAndKey (const juce::String& name, const juce::String& key);

    // The tail: worked out from the settings when asked (any thread), cached by them; the host is
    // told when it moves, at once for changes on the message thread, else by the timer's poll.
    TailSettings currentTailSettings() const noexcept;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;
    void tellHostIfTailMoved();

    std::atomic<double> blockTempo { tempoWithoutHost };     // BPM of the last block, written by the audio thread
    std::atomic<double> preparedRate { fallbackSampleRate }; // the sample rate of prepareToPlay
    mutable juce::SpinLock tailCacheLock;
    mutable TailSettings cachedTailSettings {};
    mutable double cachedTail = -1.0;                        // negative: nothing cached yet
    double toldTail = 0.0;                                   // message thread: the tail the host last heard of

    // Swapped whole, so that a host thread reading the state never sees a half-written string.
    std::atomic<std::shared_ptr<const juce::String>> presetName { std::make_shared<const juce::String> ("Init") };
    std::atomic<std::shared_ptr<const juce::String>> presetKey { std::make_shared<const juce::String>() };

    // The message thread's pattern and the preset's baseline. The editor, presets and state
    // loads change them together with the name and key, and a host saves from a thread of its
    // own: each side holds this lock for the copies alone, and never while calling out to the
    // host. The audio thread never takes it.
    mutable juce::CriticalSection presetStateLock;

    // A host may save or restore the state on a thread of its own while the editor writes its
    // property into the tree: the copy, the replacement and that write exclude each other.
    // JUCE's own lock around the tree is private to it.
    mutable juce::CriticalSection stateTreeLock;
    Pattern editablePattern;
    ParameterValues baselineValues {};
    Pattern baselinePattern;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlinkwellProcessor)
};
