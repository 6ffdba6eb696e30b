#include "engine/PlinkwellProcessor.h"

#include "engine/dsp/DspMath.h"

#include <cmath>

namespace
{
// A slice never fires more steps than this late ones at its render position; only a clock
// that has been thrown far off (a host reporting nonsense) could ask for more.
constexpr juce::int64 maxLateSteps = 64;

// Live chords take their key (0..127) as their id; sequencer chords count from here, so that the
// two never meet. The count wraps long before an int could overflow.
constexpr int firstSequencerChordId = 1000;
constexpr int sequencerChordIdCount = 1000000;

constexpr double swingShareOfStep = 0.5;  // at 100 % swing an odd step comes half a step late
constexpr double lateKeySeconds = 0.035;  // a key struck this late after a step still plays it
constexpr double hostJumpBeats = 0.001;   // a host beat this far from where the last slice ended is a jump or loop
constexpr int lowestStepRoot = 12;        // the note lane moves a step's root within these MIDI notes
constexpr int highestStepRoot = 108;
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
        beat += parameterSnapshot[ParameterIndex::swing] * 0.01 * swingShareOfStep * division;

    return beat;
}

juce::int64 PlinkwellProcessor::stepIndexAt (double beat) const noexcept
{
    // Finds the first step at or after the beat. The even grid gives c, but the step before may
    // have been swung past the beat: with a division of 0.25 and swing 50, beat 0.3 gives c = 2,
    // yet step 1 sounds at 0.3125, so 1 is returned.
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
        const auto resync = ! wasHostPlaying || std::abs (sliceStartBeat - expectedHostBeat) > hostJumpBeats;

        if (resync && ! wasHostPlaying && on && transportMode)
        {
            sequencerActive = true;
            publishSequencerRunning (true);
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
        publishSequencerRunning (true);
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
    publishSequencerRunning (true);

    if (hostPlaying)
    {
        // The first step not earlier than lateKeySeconds before the key.
        nextStep = stepIndexAt (sliceStartBeat + offset * beatsPerSample - bpm * lateKeySeconds / 60.0);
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
    publishSequencerRunning (false);
}

void PlinkwellProcessor::publishSequencerRunning (bool running) noexcept
{
    feedback.playheads.update ([running] (PlayheadFeedback& shown) { shown.running = running; });
}

void PlinkwellProcessor::fireSequencerStep (juce::int64 step) noexcept
{
    feedback.playheads.update ([&] (PlayheadFeedback& shown)
    {
        for (int lane = 0; lane < laneCount; ++lane)
            shown.laneSteps[(size_t) lane] = laneStepIndex (activePattern, lane, step);

        ++shown.stepCount;
    });

    if (laneValueAt (activePattern, LaneIndex::steps, step) < 0.5f)
        return;

    const auto chance = laneValueAt (activePattern, LaneIndex::chance, step);

    if (chance < 99.5f)
    {
        const auto r = dsp::nextRandomFloat (chanceRandom);

        if (chance <= r * 100.0f)
            return;
    }

    chordIdCounter = (chordIdCounter + 1) % sequencerChordIdCount;

    const auto division = stepDivision();
    const auto noteOffset = juce::roundToInt (laneValueAt (activePattern, LaneIndex::note, step));
    const auto lengthSteps = (double) laneValueAt (activePattern, LaneIndex::length, step);
    const auto lengthSamples = beatsPerSample > 0.0 ? lengthSteps * division / beatsPerSample : 1.0;

    ChordTrigger trigger;
    trigger.id = chordIdCounter + firstSequencerChordId;
    trigger.root = juce::jlimit (lowestStepRoot, highestStepRoot, currentSequencerRoot() + noteOffset);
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
