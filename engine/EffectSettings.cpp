#include "engine/EffectSettings.h"

#include "model/ParameterLayout.h"

EffectSettings makeEffectSettings (const ParameterValues& v, double bpm) noexcept
{
    using P = ParameterIndex::Index;
    const auto rounded = [&v] (int index) { return juce::roundToInt (v[(size_t) index]); };
    const auto percent = [&v] (int index) { return v[(size_t) index] * 0.01f; };

    EffectSettings s;
    s.drive = percent (P::drive);
    s.chorus = rounded (P::chorus);
    s.echoSend = percent (P::echoSend);

    s.echo.timeSeconds = (float) (echoTimeBeats (rounded (P::echoTime)) * 60.0 / bpm);
    s.echo.headMask = echoHeadMask (rounded (P::echoHeads));
    s.echo.feedback = percent (P::echoFeedback);
    s.echo.tone = percent (P::echoTone);
    s.echo.wow = percent (P::echoWow);
    s.echo.width = percent (P::echoWidth);

    s.echoToSpace = percent (P::echoToSpace);
    s.spaceSend = percent (P::spaceSend);

    s.space.mode = rounded (P::spaceMode);
    s.space.decaySeconds = v[P::spaceDecay];
    s.space.size = percent (P::spaceSize);
    s.space.predelayMs = v[P::spacePredelay];
    s.space.tone = percent (P::spaceTone);
    s.space.modulation = percent (P::spaceMod);
    s.space.vintage = rounded (P::spaceVintage);
    return s;
}
