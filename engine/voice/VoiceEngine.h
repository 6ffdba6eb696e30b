#pragma once

#include "engine/voice/EngineRecords.h"
#include "engine/voice/Voice.h"
#include "model/ChordTypes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

/** The 80-voice pool: chord trigger, allocation, releases, MIDI note bookkeeping and rendering. */
class VoiceEngine
{
public:
    static constexpr int voiceCount = 80;

    /** A releasing voice ends when its amplitude envelope falls below this level (-80 dB). */
    static constexpr float voiceEndLevel = 0.0001f;

    /** The envelopes' decay and release (and the filter's snap) cover 99 % of their way in their
        time, moving as exp (-segmentRate t / time), times below shortestSegmentMs taken as it. */
    static constexpr float segmentRate = 4.6f;
    static constexpr float shortestSegmentMs = 0.5f;

    /** The longest piece a slice is rendered in: the vector renderer's plans hold one piece, and
        per-piece settings (MOVE) are updated this often. */
    static constexpr int pieceLength = 64;

    VoiceEngine() noexcept;

    /** Stores the rate, sets the per-voice 60 Hz high-pass coefficient, then resetVoices. */
    void prepareVoices (double newSampleRate) noexcept;

    /** Plays one chord in the play mode of the settings. */
    void triggerChord (const ChordTrigger& trigger, const ChordSettings& chord, const VoiceSettings& settings) noexcept;

    /** Releases the held voices whose chord id is id, at the current sample time. */
    void releaseVoicesForNote (int id) noexcept;

    /** Releases every held voice at the current sample time. */
    void releaseAllVoices() noexcept;

    /** Enters the release of one voice; a note-off for its sent note is queued at sampleTime. */
    void releaseVoice (int voiceIndex, int sampleTime) noexcept;

    /** Silences every voice at once (queuing note-offs for sent notes) and forgets the last chord. */
    void resetVoices() noexcept;

    /** Forgets every voice's sent and pending note without queuing anything (bypass). */
    void resetMidiKeys() noexcept;

    /** The 128-bit mask of the notes of active, unreleased voices past their start delay. */
    void soundingNoteMask (uint64_t& low, uint64_t& high) const noexcept;

    /** Starts a slice that begins at sliceStartInBlock in the host block; its position goes back to 0. */
    void beginSlice (int sliceStartInBlock) noexcept
    {
        sliceStart = sliceStartInBlock;
        renderedUpTo = 0;
    }

    /** Adds the slice's next numSamples samples of every active voice into its buses, from the
        position on, and moves the position past them. Pieces of at most pieceLength samples render
        four voices at a time; longer ones voice by voice. */
    void renderPiece (const Buses& slice, int numSamples, const VoiceSettings& settings) noexcept;

    /** Renders the slice from its position up to target in pieces of at most maxPiece samples.
        beforePiece (pieceStart) runs before every piece, so that it can change per-piece settings
        (the settings are read when the piece starts). */
    template <typename BeforePiece>
    void renderSliceTo (const Buses& slice, int target, const VoiceSettings& settings, BeforePiece&& beforePiece,
                        int maxPiece = pieceLength) noexcept
    {
        while (renderedUpTo < target)
        {
            const int piece = std::min (maxPiece, target - renderedUpTo);
            beforePiece (renderedUpTo);
            renderPiece (slice, piece, settings);
        }
    }

    void renderSliceTo (const Buses& slice, int target, const VoiceSettings& settings) noexcept
    {
        renderSliceTo (slice, target, settings, [] (int) {});
    }

    /** Moves the position to the end of a slice whose voices were all silent and left unrendered. */
    void skipSliceTo (int position) noexcept { renderedUpTo = position; }

    /** How far the current slice is rendered, in samples from its start. */
    int slicePosition() const noexcept { return renderedUpTo; }

    /** The sample time, in the host block, of the piece being rendered. */
    int pieceStartTime() const noexcept { return pieceStart; }

    /** v x 127 rounded to nearest (ties to even), clamped to 1..127. */
    static int velocityToMidi (float v) noexcept;

    /** Voices that are active (starting, sounding or releasing). */
    int activeVoiceCount() const noexcept;

    /** The sample time of a trigger or release made between pieces. */
    int currentSampleTime() const noexcept { return sliceStart + renderedUpTo; }

    /** One engine draw: the 48-bit generator's next value in [0, 0.9999999]. */
    float nextRandom() noexcept;
    float nextSignedRandom() noexcept { return 2.0f * nextRandom() - 1.0f; }

    int allocateVoice() const noexcept;

    /** Where the voices' MIDI notes go (the processor's block queue); null sends none. */
    void setMidiOutput (MidiOutQueue* queue) noexcept { midiOut = queue; }

    //==========================================================================
    double sampleRate = 44100.0;
    std::array<Voice, (size_t) voiceCount> voices {};
    uint64_t startCounter = 0;
    uint64_t randomState = 12345;

    ChordNotes currentChord {};
    int32_t currentRoot = 57;
    std::array<float, 8> previousNotes {};
    int32_t previousCount = 0;
    int32_t previousChordId = -1;

    std::array<float, 3> voxG {};
    std::array<float, 3> voxDamping {};
    std::array<float, 3> voxGain {};

    /** Pieces of up to 64 samples render four voices at a time with SSE2. false renders voice by
        voice: the plain loop that the vector path must match bit for bit (tests compare them). */
    bool vectorised = true;

private:
    void startVoice (int voiceIndex, int slot, int note, float glideSource, const ChordTrigger& trigger,
                     const VoiceSettings& settings, int delay, float velocity, float detune, float pan,
                     float gain, bool retrigger) noexcept;
    void markLowRoot (int voiceIndex, int noteIndex, int rootOctave) noexcept;

    const float* sine = nullptr;       // voicedsp::sineTable()
    const float* sinePairs = nullptr;  // voicedsp::sineSlopeTable(), for the vector path

    MidiOutQueue* midiOut = nullptr;
    int32_t sliceStart = 0;   // the slice's first sample in the host block
    int32_t renderedUpTo = 0; // the slice's position
    int32_t pieceStart = 0;   // sliceStart + the position where the piece being rendered began
};
