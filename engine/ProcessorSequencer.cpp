#include "engine/PlinkwellProcessor.h"

#include "engine/dsp/DspMath.h"

#include <cmath>

namespace
{
// A slice never fires more steps than this late ones at its render position; only a clock
// that has been thrown far off (a host reporting nonsense) could ask for more.
constexpr juce::int64 maxLateSteps = 64;
} // namespace

bool PlinkwellProcessor::sequencerSwitchedOn() const noexcept
{
    return parameterSnapshot[ParameterIndex::seqOn] > 0.5f;
}

SequencerTrigger::Mode PlinkwellProcessor::sequencerTriggerMode() const noexcept
{
    return (SequencerTrigger::Mode) juce::roundToInt (parameterSnapshot[ParameterIndex::seqTrigger]);
}

double PlinkwellProcessor::stepDivision() const noexcept
{
    return seqRateBeats (juce::roundToInt (parameterSnapshot[ParameterIndex::seqRate]));
}

double PlinkwellProcessor::stepBeatPosition (juce::int64 step) const noexcept
{
    const auto division = stepDivision();
    auto beat = (double) step * division;

    if ((step & 1) != 0)
        beat += parameterSnapshot[ParameterIndex::swing] * 0.01 * 0.5 * division;

    return beat;
}

juce::int64 PlinkwellProcessor::stepIndexAt (double beat) const noexcept
{
    const auto c = (juce::int64) std::ceil (beat / stepDivision() - 1e-9);
    return stepBeatPosition (c - 1) >= beat ? c - 1 : c;
}

void PlinkwellProcessor::updateSequencerClock() noexcept
{
    const auto rate = juce::roundToInt (parameterSnapshot[ParameterIndex::seqRate]);
    const auto on = sequencerSwitchedOn();
    const auto transportMode = sequencerTriggerMode() == SequencerTrigger::transport;

    if (hostPlaying)
    {
        sliceStartBeat = hostBeat + sliceStart * beatsPerSample;
        const auto resync = ! wasHostPlaying || std::abs (sliceStartBeat - expectedHostBeat) > 0.001;

        if (resync && ! wasHostPlaying && on && transportMode)
        {
            sequencerActive = true;
            sequencerRunning.exchange (true);
        }

        if (sequencerActive && (resync || rate != lastRateIndex))
            nextStep = stepIndexAt (sliceStartBeat - 1e-9);
    }
    else
    {
        if (wasHostPlaying && sequencerActive)
            stopSequencer();

        sliceStartBeat = freeRunBeat;

        if (sequencerActive && rate != lastRateIndex)
            nextStep = stepIndexAt (sliceStartBeat);
    }

    lastRateIndex = rate;

    if (sequencerActive && ! on)
        stopSequencer();

    if (! sequencerActive && hostPlaying && on && transportMode)
    {
        sequencerActive = true;
        sequencerRunning.exchange (true);
        nextStep = stepIndexAt (sliceStartBeat - 1e-9);
    }

    wasHostPlaying = hostPlaying;

    // Keep a sane clock whatever happened before: never owe more than a handful of steps.
    if (sequencerActive && stepIndexAt (sliceStartBeat) - nextStep > maxLateSteps)
        nextStep = stepIndexAt (sliceStartBeat - 1e-9);
}

void PlinkwellProcessor::startSequencer (int offset) noexcept
{
    sequencerActive = true;
    sequencerRunning.exchange (true);

    if (hostPlaying)
    {
        // The first step not earlier than 35 ms before the key: a key struck just late still plays it.
        nextStep = stepIndexAt (sliceStartBeat + offset * beatsPerSample - bpm * 0.035 / 60.0);
    }
    else
    {
        sliceStartBeat = -offset * beatsPerSample;
        nextStep = 0;
    }
}

void PlinkwellProcessor::stopSequencer() noexcept
{
    sequencerActive = false;
    latched = false;
    sequencerRunning.exchange (false);
}

void PlinkwellProcessor::fireSequencerStep (juce::int64 step) noexcept
{
    for (int lane = 0; lane < laneCount; ++lane)
        laneSteps[(size_t) lane].exchange (laneStepIndex (activePattern, lane, step));

    ++stepCount;

    if (laneValueAt (activePattern, LaneIndex::steps, step) < 0.5f)
        return;

    const auto chance = laneValueAt (activePattern, LaneIndex::chance, step);

    if (chance < 99.5f)
    {
        const auto r = dsp::nextRandomFloat (chanceRandom);

        if (chance <= r * 100.0f)
            return;
    }

    chordIdCounter = (chordIdCounter + 1) % 1000000;

    const auto division = stepDivision();
    const auto noteOffset = juce::roundToInt (laneValueAt (activePattern, LaneIndex::note, step));
    const auto lengthSteps = (double) laneValueAt (activePattern, LaneIndex::length, step);
    const auto lengthSamples = beatsPerSample > 0.0 ? lengthSteps * division / beatsPerSample : 1.0;

    ChordTrigger trigger;
    trigger.id = chordIdCounter + 1000;
    trigger.root = juce::jlimit (12, 108, currentSequencerRoot() + noteOffset);
    trigger.velocity = laneValueAt (activePattern, LaneIndex::velocity, step) / 127.0f;
    trigger.cutoffOffset = laneValueAt (activePattern, LaneIndex::cutoff, step);
    trigger.echoSend = laneValueAt (activePattern, LaneIndex::delay, step) * 0.01f;
    trigger.spaceSend = laneValueAt (activePattern, LaneIndex::reverb, step) * 0.01f;
    trigger.lengthSamples = (int) juce::jlimit (1.0, (double) std::numeric_limits<int>::max(), std::trunc (lengthSamples));

    voiceEngine.triggerChord (trigger, chordSettings, voiceSettings);
    publishChord();
}

int PlinkwellProcessor::currentSequencerRoot() const noexcept
{
    if (heldKeyCount > 0)
        return heldKeys[(size_t) heldKeyCount - 1];

    if (latched || sequencerTriggerMode() != SequencerTrigger::transport)
        return sequencerRoot;

    return juce::roundToInt (parameterSnapshot[ParameterIndex::rootNote]);
}
