#pragma once

#include "model/ParameterChoices.h"

#include <array>
#include <cstddef>
#include <cstdint>

/** The records that pass between the processor and the voice engine on the audio thread. */

/** Per-block voice parameters (built by the processor's updateEngineSettings). Defaults are the
    parameter defaults, so a default-constructed record plays like an Init patch. */
struct VoiceSettings
{
    int32_t source = VoiceSource::analog;
    float color = 0.3f;          // 0..1
    float detune = 0.3f;         // 0..1
    float noise = 0.0f;          // 0..1
    float drift = 0.35f;         // 0..1
    float width = 0.6f;          // 0..1
    int32_t filterType = FilterType::lp24;
    int32_t filterCharacter = FilterCharacter::ladder;
    bool fat = false;
    float cutoffHz = 1400.0f;
    float resonance = 0.25f;     // 0..1
    float envAmount = 0.35f;     // -1..1
    float snapMs = 220.0f;
    float attackMs = 2.0f;
    float decayMs = 450.0f;
    float sustain = 0.35f;       // 0..1
    float releaseMs = 350.0f;
    float glideMs = 0.0f;
    float velocityAmount = 0.6f; // 0..1
    int32_t playMode = PlayMode::poly;
    float moveSemitones = 0.0f;  // written before every rendered piece
    float pitchBendSemitones = 0.0f;
    float modWheel = 0.0f;       // 0..1
};

/** Per-block chord parameters, read by every chord trigger. */
struct ChordSettings
{
    int32_t chordType = 1;
    int32_t voicing = 0;
    int32_t inversion = 0;
    int32_t octave = 0;
    int32_t lowRoot = 0;         // 0 OFF, 1 -1 OCT, 2 -2 OCT
    float strumMs = 0.0f;
    float humanize = 0.2f;       // 0..1
};

/** The request for one chord; built by the caller and not kept. */
struct ChordTrigger
{
    int32_t id = 0;              // live chords: the MIDI key; sequencer steps: a counter
    int32_t root = 60;           // MIDI note
    float velocity = 0.8f;       // 0..1, before humanizing
    float cutoffOffset = 0.0f;   // semitones
    float echoSend = 1.0f;       // 1 = unity
    float spaceSend = 1.0f;      // 1 = unity
    int32_t lengthSamples = -1;  // gate length after the start delay; below 1: until released
};

/** The six buses the voices render into and the effects read: the dry pair, the pair sent to the
    tape echo and the pair sent to the space reverb. */
struct Buses
{
    float* dryL;
    float* dryR;
    float* echoL;
    float* echoR;
    float* spaceL;
    float* spaceR;

    static constexpr int count = 6;

    /** The same buses from sample `start` on. */
    Buses from (int start) const noexcept
    {
        return { dryL + start, dryR + start, echoL + start, echoR + start, spaceL + start, spaceR + start };
    }
};

/** One outgoing MIDI event of the block. */
struct MidiOutEvent
{
    static constexpr uint8_t noteOff = 0;
    static constexpr uint8_t noteOn = 1;
    static constexpr uint8_t controller = 2;
    static constexpr uint8_t pitchBend = 3;

    int32_t sample = 0;          // position in the host block
    int32_t value = 0;           // velocity 1..127, controller value, 14-bit bend, 0 for note-offs
    uint8_t type = noteOff;
    uint8_t data = 0;            // note or controller number; 0 for pitch bend
};

/** The block's outgoing MIDI events, kept sorted by sample (stable), with the block limits. */
struct MidiOutQueue
{
    static constexpr int32_t capacity = 512;
    static constexpr int32_t maxNoteOns = 160;
    static constexpr int32_t maxPassThrough = 64;

    std::array<MidiOutEvent, (size_t) capacity> events {};
    int32_t count = 0;
    int32_t noteOnCount = 0;
    int32_t passThroughCount = 0;

    /** Returns false (and queues nothing) when the queue is full or 160 note-ons were queued. */
    bool addNoteOn (int32_t sample, int32_t note, int32_t velocity) noexcept;

    /** Returns false when the queue is full. */
    bool addNoteOff (int32_t sample, int32_t note) noexcept;

    /** Controller (type 2) or pitch bend (type 3); false when full or 64 were queued. */
    bool addPassThrough (int32_t sample, uint8_t type, int32_t controller, int32_t value) noexcept;

    /** Empties the events and both block counts. */
    void clear() noexcept;

private:
    void insert (const MidiOutEvent& event) noexcept;
};
