#pragma once

#include "engine/voice/EngineRecords.h"
#include "engine/voice/VoiceDsp.h"

#include <array>
#include <cstddef>
#include <cstdint>

/** The ladder filter of the LADDER and ACID characters: four one-pole stages per channel. */
struct LadderFilter
{
    std::array<std::array<float, 4>, 2> stages {}; // [channel][stage]
    std::array<float, 2> highpass {};              // ACID's 60 Hz feedback high-pass, per channel
    float hpCoefficient = 0.0f;                    // 60 Hz one-pole, set by prepareVoices

    void clearState() noexcept
    {
        stages = {};
        highpass = {};
    }
};

/** The VINTAGE filter: up to two saturating state-variable stages per channel. */
struct SaturatingSvf
{
    float states[2][2][2] {}; // [channel][stage][integrator]
    float k[2] {};            // damping per stage
    float g = 0.0f;

    static constexpr float drive = 0.35f;    // the level into the band integrator's saturator, divided out after it
    static constexpr float bandGain = 0.81f; // BAND's output level against the low-pass

    void clearState() noexcept
    {
        for (auto& channel : states)
            for (auto& stage : channel)
                stage[0] = stage[1] = 0.0f;
    }

    /** One stage for one channel, of a FilterType (LP 24 runs two LP stages). */
    float step (float x, int channel, int stage, int type) noexcept
    {
        float& s1 = states[channel][stage][0];
        float& s2 = states[channel][stage][1];
        const float kk = k[stage];
        const float hp = (x - (2.0f * kk + g) * s1 - s2) / (1.0f + 2.0f * kk * g + g * g);
        const float b = std::clamp ((hp * g + s1) * drive, -voicedsp::saturatorLimit, voicedsp::saturatorLimit);
        const float band = voicedsp::saturate (b) / drive;
        s1 = 2.0f * band - s1;
        const float v = band * g;
        const float low = v + s2;
        s2 = low + v;

        if (type == FilterType::high)
            return hp;

        if (type == FilterType::band)
            return 2.0f * kk * band * bandGain;

        return low;
    }
};

/** Two integrator states of one state-variable stage (CLEAN and the VOX formants). */
struct SvfState
{
    float s1 = 0.0f;
    float s2 = 0.0f;
};

/** One playing note of the 80-voice pool, with its oscillator, envelope, filter and MIDI state. */
struct Voice
{
    bool active = false;
    bool released = false;
    int32_t chordId = -1;
    int32_t slot = 0;               // index of its note in the chord, 0..7
    int32_t startDelay = 0;         // samples before it sounds
    int32_t remainingLength = -1;   // samples until an automatic release; -1 none
    uint64_t startOrder = 0;

    float currentNote = 60.0f;      // gliding pitch, MIDI note
    float targetNote = 60.0f;
    float velocity = 0.8f;          // humanized, 0.05..1
    float detuneCents = 0.0f;
    bool isLowRoot = false;
    float lowRootOffset = 0.0f;     // semitones added to the filter's key tracking
    float panLeft = 1.0f;
    float panRight = 1.0f;
    float cutoffOffset = 0.0f;      // semitones
    float echoSend = 1.0f;
    float spaceSend = 1.0f;
    float amplitude = 0.1f;         // velocity-shaped gain

    // Oscillators, in cycles.
    float phase1 = 0.0f, phase2 = 0.0f;
    float subPhase1 = 0.0f, subPhase2 = 0.0f; // ORGAN
    float modPhase1 = 0.0f, modPhase2 = 0.0f; // GLASS
    float pwmPhase = 0.0f;
    float pwmRate = 0.5f;                     // Hz

    // Envelopes.
    int32_t envStage = 0;           // 0 attack, 1 decay and sustain, 2 release
    float ampLevel = 0.0f;
    float filterEnvLevel = 0.0f;
    float filterEnvRising = 1.0f;   // flag: above 0.5 while the filter envelope rises
    float fmEnv = 1.0f;             // KEYS and GLASS modulation index
    float tineEnv = 0.0f;
    float clickEnv = 0.0f;
    float keyNoiseEnv = 0.0f;

    // Drift: oscillator offsets in cents, cutoff offset in semitones.
    float drift1 = 0.0f, drift2 = 0.0f, driftCutoff = 0.0f;
    float drift1Target = 0.0f, drift2Target = 0.0f, driftCutoffTarget = 0.0f;
    int32_t driftCountdown = 0;     // samples from the next block's start until the next drift target

    uint32_t noiseSeed = 1;

    // Filters.
    LadderFilter ladder;
    SaturatingSvf vintage;
    std::array<SvfState, 2> cleanPre {};   // per channel, LP 24 only
    std::array<SvfState, 2> cleanMain {};  // per channel
    std::array<float, 2> fatLowpass {};    // per channel
    std::array<SvfState, 3> formants {};   // VOX, mono

    // MIDI bookkeeping.
    int32_t midiNote = -1;          // note-on sent and not yet ended
    int32_t pendingNote = -1;       // note-on waiting for the end of the start delay
    float pendingVelocity = 0.8f;

    void clearFilterStates() noexcept
    {
        ladder.clearState();
        vintage.clearState();
        cleanPre = {};
        cleanMain = {};
        fatLowpass = {};
        formants = {};
    }
};
