#include "engine/PlinkwellProcessor.h"

void PlinkwellProcessor::prepareEffects()
{
    drive.prepare (sampleRate);
    chorus.prepare (sampleRate);
    tapeEcho.prepare (sampleRate, TapeEcho::longestTimeSeconds);
    spaceReverb.prepare (sampleRate);
}

void PlinkwellProcessor::setSilenceSkipping (bool on) noexcept
{
    skipSilence = on;
    drive.setSilenceSkipping (on);
    chorus.setSilenceSkipping (on);
    tapeEcho.setSilenceSkipping (on);
    spaceReverb.setSilenceSkipping (on);
}

EchoParams PlinkwellProcessor::echoParams() const noexcept
{
    using P = ParameterIndex::Index;
    const auto& v = parameterSnapshot;
    auto rounded = [&v] (int index) { return juce::roundToInt (v[(size_t) index]); };

    EchoParams echo;
    echo.timeSeconds = (float) (echoTimeBeats (rounded (P::echoTime)) * 60.0 / bpm);
    echo.headMask = echoHeadMask (rounded (P::echoHeads));
    echo.feedback = v[P::echoFeedback] * 0.01f;
    echo.tone = v[P::echoTone] * 0.01f;
    echo.wow = v[P::echoWow] * 0.01f;
    echo.width = v[P::echoWidth] * 0.01f;
    return echo;
}

SpaceParams PlinkwellProcessor::spaceParams() const noexcept
{
    using P = ParameterIndex::Index;
    const auto& v = parameterSnapshot;
    auto rounded = [&v] (int index) { return juce::roundToInt (v[(size_t) index]); };

    SpaceParams space;
    space.mode = rounded (P::spaceMode);
    space.decaySeconds = v[P::spaceDecay];
    space.size = v[P::spaceSize] * 0.01f;
    space.predelayMs = v[P::spacePredelay];
    space.tone = v[P::spaceTone] * 0.01f;
    space.modulation = v[P::spaceMod] * 0.01f;
    space.vintage = rounded (P::spaceVintage);
    return space;
}

void PlinkwellProcessor::processEffects (int numSamples) noexcept
{
    using P = ParameterIndex::Index;
    const auto& v = parameterSnapshot;

    auto* dryL = buses.dryL;
    auto* dryR = buses.dryR;
    auto* echoL = buses.echoL;
    auto* echoR = buses.echoR;
    auto* spaceL = buses.spaceL;
    auto* spaceR = buses.spaceR;

    drive.process (dryL, dryR, numSamples, v[P::drive] * 0.01f);
    chorus.process (dryL, dryR, numSamples, juce::roundToInt (v[P::chorus]));

    const auto echoSend = v[P::echoSend] * 0.01f;
    juce::FloatVectorOperations::multiply (echoL, echoSend, numSamples);
    juce::FloatVectorOperations::multiply (echoR, echoSend, numSamples);
    tapeEcho.process (echoL, echoR, echoL, echoR, numSamples, echoParams());

    // The space bus takes the voices' space send and the echo's output.
    const auto echoToSpace = v[P::echoToSpace] * 0.01f;
    const auto spaceSend = v[P::spaceSend] * 0.01f;

    for (int i = 0; i < numSamples; ++i)
    {
        spaceL[i] = echoL[i] * echoToSpace + spaceL[i] * spaceSend;
        spaceR[i] = echoR[i] * echoToSpace + spaceR[i] * spaceSend;
    }

    spaceReverb.process (spaceL, spaceR, spaceL, spaceR, numSamples, spaceParams());
}

bool PlinkwellProcessor::effectsAsleep() const noexcept
{
    using P = ParameterIndex::Index;
    const auto& v = parameterSnapshot;

    // Silent buses give each effect silent input, the echo's silence included.
    return drive.sleepsThrough (v[P::drive] * 0.01f) && chorus.sleepsThrough (juce::roundToInt (v[P::chorus]))
           && tapeEcho.sleepsThrough (echoParams()) && spaceReverb.sleepsThrough (spaceParams());
}
