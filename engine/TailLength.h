#pragma once

#include "engine/EffectSettings.h"
#include "model/ParameterTable.h"

/** How long the instrument sounds after its last chord is released, from the settings that
    decide it: the voice envelope, the tape echo, the space reverb and the volume. */

/** The settings the tail depends on, in the engine's units; compared whole to cache a result. */
struct TailSettings
{
    float attackMs = 2.0f;
    float decayMs = 450.0f;
    float sustain = 0.35f;        // 0..1
    float releaseMs = 350.0f;
    EffectSettings effects;       // as the processor hands them to the effects
    float volumeDb = 0.0f;
    double sampleRate = 44100.0;

    bool operator== (const TailSettings&) const = default;
};

/** The tail settings of a parameter snapshot played at a tempo (BPM) and sample rate. */
TailSettings makeTailSettings (const ParameterValues& values, double bpm, double sampleRate) noexcept;

/** Seconds after release until a full-scale chord, held for a second, has fallen below -90 dBFS,
    not rounded; infinity when the echo's feedback holds its repeats up for good. */
double soundingTailSeconds (const TailSettings& settings) noexcept;

/** The tail to report to a host: the sounding tail rounded up to whole seconds, never below 8 s. */
double reportedTailSeconds (const TailSettings& settings) noexcept;
