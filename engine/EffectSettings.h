#pragma once

#include "engine/effects/SpaceReverb.h"
#include "engine/effects/TapeEcho.h"
#include "model/ParameterTable.h"

#include <cstdint>

/** What the effect chain takes from one parameter snapshot, converted in one place for the
    processor's slices and for the tail estimate: the drive and chorus settings, the sends between
    the buses, and the echo's and the reverb's own settings. */
struct EffectSettings
{
    float drive = 0.0f;                 // 0..1
    int32_t chorus = ChorusMode::off;
    float echoSend = 0.0f;              // 0..1, the voices' echo bus into the echo
    EchoParams echo;
    float echoToSpace = 0.0f;           // 0..1, the echo's output into the reverb
    float spaceSend = 0.0f;             // 0..1, the voices' space bus into the reverb
    SpaceParams space;

    bool operator== (const EffectSettings&) const = default;
};

/** The effects' settings of a parameter snapshot played at a tempo (BPM, above 0), which sets the
    echo time. */
EffectSettings makeEffectSettings (const ParameterValues& values, double bpm) noexcept;
