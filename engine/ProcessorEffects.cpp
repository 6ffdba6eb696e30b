#include "engine/PlinkwellProcessor.h"

void PlinkwellProcessor::prepareEffects()
{
    drive.prepare (sampleRate);
    chorus.prepare (sampleRate);
    tapeEcho.prepare (sampleRate, TapeEcho::longestTimeSeconds);
    spaceReverb.prepare (sampleRate);
}

// The processor and its effects must agree: the flag here governs whole slices, theirs each
// effect's own processing.
void PlinkwellProcessor::setSilenceSkipping (bool on) noexcept
{
    skipSilence = on;
    drive.setSilenceSkipping (on);
    chorus.setSilenceSkipping (on);
    tapeEcho.setSilenceSkipping (on);
    spaceReverb.setSilenceSkipping (on);
}

EffectSettings PlinkwellProcessor::effectSettings() const noexcept
{
    return makeEffectSettings (parameterSnapshot, bpm);
}

void PlinkwellProcessor::processEffects (int numSamples) noexcept
{
    const EffectSettings fx = effectSettings();

    auto* dryL = buses.dryL;
    auto* dryR = buses.dryR;
    auto* echoL = buses.echoL;
    auto* echoR = buses.echoR;
    auto* spaceL = buses.spaceL;
    auto* spaceR = buses.spaceR;

    drive.process (dryL, dryR, numSamples, fx.drive);
    chorus.process (dryL, dryR, numSamples, fx.chorus);

    juce::FloatVectorOperations::multiply (echoL, fx.echoSend, numSamples);
    juce::FloatVectorOperations::multiply (echoR, fx.echoSend, numSamples);
    tapeEcho.process (echoL, echoR, echoL, echoR, numSamples, fx.echo);

    // The space bus takes the voices' space send and the echo's output.
    for (int i = 0; i < numSamples; ++i)
    {
        spaceL[i] = echoL[i] * fx.echoToSpace + spaceL[i] * fx.spaceSend;
        spaceR[i] = echoR[i] * fx.echoToSpace + spaceR[i] * fx.spaceSend;
    }

    spaceReverb.process (spaceL, spaceR, spaceL, spaceR, numSamples, fx.space);
}

bool PlinkwellProcessor::effectsAsleep() const noexcept
{
    // Silent buses give each effect silent input, the echo's silence included.
    const EffectSettings fx = effectSettings();
    return drive.sleepsThrough (fx.drive) && chorus.sleepsThrough (fx.chorus) && tapeEcho.sleepsThrough (fx.echo)
           && spaceReverb.sleepsThrough (fx.space);
}
