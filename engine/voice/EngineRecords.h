#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/** The records that pass between the processor and the voice engine on the audio thread. */

/* The choices that the engine compares, in the order of their parameters' choice lists (the
   records hold them as plain numbers, as the parameters give them). Each is wrapped in a
   namespace because KEYS is both a source and a sequencer trigger. */

/** SOURCE: the oscillator kind of every voice. */
namespace VoiceSource
{
enum Kind : int32_t { analog = 0, pulse = 1, organ = 2, keys = 3, glass = 4, vox = 5 };
} // namespace VoiceSource

/** FILTER type (the low root of a BAND or HIGH chord is filtered LP 12). */
namespace FilterType
{
enum Kind : int32_t { lp24 = 0, lp12 = 1, band = 2, high = 3 };
} // namespace FilterType

/** The filter's CHARACTER. */
namespace FilterCharacter
{
enum Kind : int32_t { clean = 0, ladder = 1, acid = 2, vintage = 3 };
} // namespace FilterCharacter

/** PLAY: POLY starts fresh voices for every chord; MONO and LEGATO move the last chord's voices. */
namespace PlayMode
{
enum Mode : int32_t { poly = 0, mono = 1, legato = 2 };
} // namespace PlayMode

/** The sequencer's RUN choice: while keys are held, latched by a key, or with the host's transport. */
namespace SequencerTrigger
{
enum Mode : int32_t { keys = 0, latch = 1, transport = 2 };
} // namespace SequencerTrigger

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
