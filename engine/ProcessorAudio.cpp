#include "engine/PlinkwellProcessor.h"

#include <cmath>

void PlinkwellProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : fallbackSampleRate;
    preparedRate.store (sampleRate);
    sliceSize = juce::jmax (minimumSliceSize, maximumExpectedSamplesPerBlock);

    if (busStorage.getNumChannels() != Buses::count || busStorage.getNumSamples() != sliceSize)
        busStorage.setSize (Buses::count, sliceSize, false, true, false);

    buses = { busStorage.getWritePointer (0), busStorage.getWritePointer (1), busStorage.getWritePointer (2),
              busStorage.getWritePointer (3), busStorage.getWritePointer (4), busStorage.getWritePointer (5) };

    voiceEngine.prepareVoices (sampleRate);
    prepareEffects();

    sequencerActive = false;
    latched = false;
    heldKeyCount = 0;
    sustainedKeys.fill (false);
    sustainPedal = false;
    expectedHostBeat = -1.0;
    wasHostPlaying = false;
    lastRateIndex = -1;
    lastLiveKey = -1;

    masterStage.prepare (sampleRate, getParameterValue (ParameterIndex::volume));

    keyboardState.reset();
    publishSequencerRunning (false);
}

//==============================================================================
void PlinkwellProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    // A host that renders before preparing gets silence: nothing here may allocate.
    if (sliceSize <= 0)
    {
        buffer.clear();
        midi.clear();
        return;
    }

    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

    if (patternPending.load() && patternLock.tryEnter())
    {
        activePattern = pendingPattern;
        patternPending.store (false);
        patternLock.exit();
    }

    for (int i = 0; i < parameterCount; ++i)
        parameterSnapshot[(size_t) i] = rawValues[(size_t) i]->load();

    updateEngineSettings();
    readTransport();
    blockTempo.store (bpm, std::memory_order_relaxed);

    auto* left = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int pos = 0; pos < numSamples; pos += sliceSize)
        renderBlock (left != nullptr ? left + pos : nullptr, right != nullptr ? right + pos : nullptr,
                     juce::jmin (numSamples - pos, sliceSize), midi, pos);

    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    writeMidiOutput (midi, numSamples);

    SoundingNotes sounding;
    voiceEngine.soundingNoteMask (sounding.words[0], sounding.words[1]);
    feedback.soundingNotes.publish (sounding);
}

void PlinkwellProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Bypass outputs silence and drops both incoming and queued MIDI. Clearing comes first, so
    // that the note-offs added at the end are the only events left in the buffer.
    buffer.clear();
    midi.clear();
    midiOutQueue.clear();
    voiceEngine.resetMidiKeys();
    sendAllMidiNotesOff (midi, 0);
}

//==============================================================================
void PlinkwellProcessor::updateEngineSettings() noexcept
{
    const auto& v = parameterSnapshot;
    using P = ParameterIndex::Index;
    // Choices arrive as floats and are rounded to an index. Percentages become fractions, so 50
    // turns into 0.5.
    auto rounded = [&v] (int index) { return juce::roundToInt (v[(size_t) index]); };
    auto percent = [&v] (int index) { return v[(size_t) index] * 0.01f; };

    voiceSettings.source = rounded (P::source);
    voiceSettings.color = percent (P::color);
    voiceSettings.detune = percent (P::detune);
    voiceSettings.noise = percent (P::noise);
    voiceSettings.drift = percent (P::drift);
    voiceSettings.width = percent (P::width);
    voiceSettings.filterType = rounded (P::filterType);
    voiceSettings.filterCharacter = rounded (P::filterCharacter);
    voiceSettings.fat = v[P::fat] > 0.5f;
    voiceSettings.cutoffHz = v[P::cutoff];
    voiceSettings.resonance = percent (P::resonance);
    voiceSettings.envAmount = percent (P::envAmount);
    voiceSettings.snapMs = v[P::snap];
    voiceSettings.attackMs = v[P::attack];
    voiceSettings.decayMs = v[P::decay];
    voiceSettings.sustain = percent (P::sustain);
    voiceSettings.releaseMs = v[P::release];
    voiceSettings.glideMs = v[P::glide];
    voiceSettings.velocityAmount = percent (P::velocity);
    voiceSettings.playMode = rounded (P::playMode);
    // Bend and wheel come from MIDI rather than from parameters. handleMidiMessage keeps them in
    // members so that this refresh doesn't lose them at the next block.
    voiceSettings.pitchBendSemitones = pitchBend;
    voiceSettings.modWheel = modWheel;

    chordSettings.chordType = rounded (P::chord);
    chordSettings.voicing = rounded (P::voicing);
    chordSettings.inversion = rounded (P::inversion);
    chordSettings.octave = rounded (P::octave);
    chordSettings.lowRoot = rounded (P::lowRoot);
    chordSettings.strumMs = v[P::strum];
    chordSettings.humanize = percent (P::human);
}

void PlinkwellProcessor::readTransport() noexcept
{
    hostPlaying = false;
    hostBeat = 0.0;
    bpm = tempoWithoutHost;

    auto* head = getPlayHead();

    if (head == nullptr)
        return;

    const auto position = head->getPosition();

    if (! position.hasValue())
        return;

    // Hosts do report nonsense: a non-finite tempo or beat counts as not reported.
    if (const auto tempo = position->getBpm(); tempo.hasValue() && std::isfinite (*tempo))
        bpm = juce::jlimit (lowestTempo, highestTempo, *tempo);

    hostPlaying = position->getIsPlaying();

    if (hostPlaying)
    {
        const auto beat = position->getPpqPosition();

        if (beat.hasValue() && std::isfinite (*beat) && std::abs (*beat) < maxHostBeat)
            hostBeat = *beat;
        else
            hostPlaying = false;
    }
}

//==============================================================================
void PlinkwellProcessor::renderBlock (float* left, float* right, int numSamples, const juce::MidiBuffer& midi,
                                      int blockSliceStart) noexcept
{
    sliceStart = blockSliceStart;
    voiceEngine.beginSlice (sliceStart);

    beatsPerSample = bpm / 60.0 / sampleRate;
    updateSequencerClock();

    if (sliceIsSilent (midi, numSamples))
    {
        renderSilentSlice (left, right, numSamples);
    }
    else
    {
        for (int ch = 0; ch < Buses::count; ++ch)
            busStorage.clear (ch, 0, numSamples);

        for (const auto metadata : midi)
        {
            const auto p = metadata.samplePosition;

            if (p < sliceStart || p >= sliceStart + numSamples)
                continue;

            renderUntil (p - sliceStart);
            handleMidiMessage (metadata.getMessage(), p - sliceStart);
        }

        renderUntil (numSamples);
        processEffects (numSamples);
        masterStage.process (buses, left, right, numSamples, masterSettings(), sliceClock());
    }

    feedback.peakLevel.exchange (masterStage.getMeterLevel());

    const auto endBeat = sliceStartBeat + numSamples * beatsPerSample;

    if (hostPlaying)
        expectedHostBeat = endBeat;
    else
        freeRunBeat = endBeat;
}

void PlinkwellProcessor::renderUntil (int target) noexcept
{
    while (sequencerActive && beatsPerSample > 0.0)
    {
        const auto t = (stepBeatPosition (nextStep) - sliceStartBeat) / beatsPerSample;

        if (t >= target)
            break;

        const auto s = (int) std::ceil (t - stepTimeTolerance);

        if (s >= target)
            break;

        renderSlice (juce::jmax (s, voiceEngine.slicePosition()));
        fireSequencerStep (nextStep);
        ++nextStep;
    }

    renderSlice (target);
}

void PlinkwellProcessor::renderSlice (int target) noexcept
{
    using P = ParameterIndex::Index;
    const auto depth = parameterSnapshot[P::move] * 0.01f * maxMoveSemitones;
    const auto period = moveRateBeats (juce::roundToInt (parameterSnapshot[P::moveRate]));

    // MOVE follows the beat: its offset is set at the start of every piece.
    voiceEngine.renderSliceTo (buses, target, voiceSettings, [this, depth, period] (int pieceStart)
    {
        if (depth > 0.0f)
        {
            const auto beat = sliceStartBeat + pieceStart * beatsPerSample;
            voiceSettings.moveSemitones =
                (float) std::sin (juce::MathConstants<double>::twoPi * beat / period) * depth;
        }
        else
        {
            voiceSettings.moveSemitones = 0.0f;
        }
    });
}

// The order runs from cheap to costly checks. Any event in the slice counts, even a controller,
// because only the rendering path handles MIDI and fires steps.
bool PlinkwellProcessor::sliceIsSilent (const juce::MidiBuffer& midi, int numSamples) const noexcept
{
    if (! skipSilence || sequencerActive)
        return false;

    for (const auto metadata : midi)
        if (metadata.samplePosition >= sliceStart && metadata.samplePosition < sliceStart + numSamples)
            return false;

    return voiceEngine.activeVoiceCount() == 0 && effectsAsleep();
}

void PlinkwellProcessor::renderSilentSlice (float* left, float* right, int numSamples) noexcept
{
    ++silentSlices;
    voiceEngine.skipSliceTo (numSamples);

    // The effects' oscillators run on through the silence.
    chorus.sleep (numSamples);
    tapeEcho.sleep (numSamples);
    spaceReverb.sleep (numSamples);

    // The pump follows the beat and the volume glides in silence too.
    masterStage.skipSilence (numSamples, masterSettings(), sliceClock());

    if (left != nullptr)
        juce::FloatVectorOperations::clear (left, numSamples);

    if (right != nullptr)
        juce::FloatVectorOperations::clear (right, numSamples);
}

MasterStage::Settings PlinkwellProcessor::masterSettings() const noexcept
{
    using P = ParameterIndex::Index;
    return MasterStage::makeSettings (parameterSnapshot[P::pump],
                                      pumpRateBeats (juce::roundToInt (parameterSnapshot[P::pumpRate])),
                                      parameterSnapshot[P::volume]);
}

MasterStage::Clock PlinkwellProcessor::sliceClock() const noexcept
{
    return { sliceStartBeat, beatsPerSample };
}
