#include "engine/PlinkwellProcessor.h"

#include "engine/dsp/DspMath.h"

#include <cmath>

namespace
{
float softClip (float x) noexcept
{
    constexpr float knee = 0.85f;
    constexpr float headroom = 1.0f - knee;
    const auto magnitude = std::abs (x);

    if (magnitude <= knee)
        return x;

    return std::copysign (knee + headroom * std::tanh ((magnitude - knee) / headroom), x);
}

/** The fractional part of a beat count in [0, 1): exactly what fmod (a, 1) gives with 1 added to a
    negative remainder, without the library's slow exact division. Both subtract the whole part
    (the floor, for a negative count, is one below the truncation), which rounds once at most. */
double beatFraction (double a) noexcept
{
    if (! (std::abs (a) < 4.0e15)) // where a double has no fraction left, and NaN
    {
        const auto r = std::fmod (a, 1.0);
        return r < 0.0 ? r + 1.0 : r;
    }

    const auto whole = (double) (int64_t) a;
    return a - (whole > a ? whole - 1.0 : whole);
}
} // namespace

void PlinkwellProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    preparedRate.store (sampleRate);
    sliceSize = juce::jmax (512, maximumExpectedSamplesPerBlock);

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

    pumpGain = 1.0f;
    volumeGain = std::pow (10.0f, getParameterValue (ParameterIndex::volume) / 20.0f);

    keyboardState.reset();
    sequencerRunning.store (false);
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

    uint64_t low = 0, high = 0;
    voiceEngine.soundingNoteMask (low, high);
    soundingNotes[0].exchange (low);
    soundingNotes[1].exchange (high);
}

void PlinkwellProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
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
    bpm = 120.0;

    auto* head = getPlayHead();

    if (head == nullptr)
        return;

    const auto position = head->getPosition();

    if (! position.hasValue())
        return;

    // Hosts do report nonsense: a non-finite tempo or beat counts as not reported.
    if (const auto tempo = position->getBpm(); tempo.hasValue() && std::isfinite (*tempo))
        bpm = juce::jlimit (20.0, 999.0, *tempo);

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

    auto slicePeak = 0.0f;

    if (sliceIsSilent (midi, numSamples))
    {
        renderSilentSlice (left, right, numSamples);
    }
    else
    {
        for (int ch = 0; ch < Buses::count; ++ch)
            busStorage.clear (ch, 0, numSamples);

        renderPosition = 0;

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
        slicePeak = renderMasterStage (left, right, numSamples);
    }

    peakLevel.exchange (juce::jmax (peakLevel.load() * 0.9f, slicePeak));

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

        const auto s = (int) std::ceil (t - 1e-6);

        if (s >= target)
            break;

        renderSlice (juce::jmax (s, renderPosition));
        fireSequencerStep (nextStep);
        ++nextStep;
    }

    renderSlice (target);
}

void PlinkwellProcessor::renderSlice (int target) noexcept
{
    using P = ParameterIndex::Index;
    const auto depth = parameterSnapshot[P::move] * 0.01f * 30.0f;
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

    renderPosition = voiceEngine.slicePosition();
}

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
    renderPosition = numSamples;
    voiceEngine.skipSliceTo (numSamples);

    // The effects' oscillators run on through the silence.
    chorus.sleep (numSamples);
    tapeEcho.sleep (numSamples);
    spaceReverb.sleep (numSamples);

    // The pump follows the beat and the volume glides in silence too: unless both rest, their
    // gains move on exactly as the master stage would move them. Past its dip the pump's target
    // stays 1 until the next period, so a gain that rests there waits for it without a step.
    const auto master = masterSettings();
    const auto volumeRests = dsp::glideSettled (volumeGain, master.volumeTarget, master.volumeCoefficient);

    if (master.pumpDepth > 0.0f || ! volumeRests || ! dsp::glideSettled (pumpGain, 1.0f, master.pumpCoefficient))
    {
        auto pump = pumpGain;
        auto volume = volumeGain;

        for (int k = 0; k < numSamples; ++k)
        {
            const auto target = pumpTarget (k, master);

            if (target == 1.0f && volumeRests && dsp::glideSettled (pump, 1.0f, master.pumpCoefficient))
            {
                k = nextPumpPeriod (k, numSamples, master) - 1;
                continue;
            }

            pump += (target - pump) * master.pumpCoefficient;
            volume += (master.volumeTarget - volume) * master.volumeCoefficient;
        }

        pumpGain = pump;
        volumeGain = volume;
    }

    if (left != nullptr)
        juce::FloatVectorOperations::clear (left, numSamples);

    if (right != nullptr)
        juce::FloatVectorOperations::clear (right, numSamples);
}

PlinkwellProcessor::MasterSettings PlinkwellProcessor::masterSettings() const noexcept
{
    using P = ParameterIndex::Index;
    MasterSettings m;
    m.pumpDepth = parameterSnapshot[P::pump] * 0.01f * 0.85f;
    m.pumpPeriod = pumpRateBeats (juce::roundToInt (parameterSnapshot[P::pumpRate]));
    int exponent = 0;
    m.periodsPerBeat = std::frexp (m.pumpPeriod, &exponent) == 0.5 ? 1.0 / m.pumpPeriod : 0.0;
    m.pumpCoefficient = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.002)));
    m.volumeTarget = std::pow (10.0f, parameterSnapshot[P::volume] / 20.0f);
    m.volumeCoefficient = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.02)));
    return m;
}

double PlinkwellProcessor::pumpPeriods (int sample, const MasterSettings& master) const noexcept
{
    // Dividing by a power of two and multiplying by its inverse give the same double.
    const auto beat = sliceStartBeat + sample * beatsPerSample;
    return master.periodsPerBeat != 0.0 ? beat * master.periodsPerBeat : beat / master.pumpPeriod;
}

float PlinkwellProcessor::pumpTarget (int sample, const MasterSettings& master) const noexcept
{
    if (! (master.pumpDepth > 0.0f))
        return 1.0f;

    // The gain dips at the start of every period and recovers over the first 60 % of it.
    const auto phase = beatFraction (pumpPeriods (sample, master));
    const auto x = juce::jmin ((float) phase / 0.6f, 1.0f);
    return 1.0f - master.pumpDepth * (1.0f - x) * (1.0f - x);
}

int PlinkwellProcessor::nextPumpPeriod (int sample, int numSamples, const MasterSettings& master) const noexcept
{
    // The period count only grows with the sample: estimate where it next steps up, then settle the
    // exact sample with the very expression the pump reads.
    const auto period = std::floor (pumpPeriods (sample, master));
    const auto remaining = (1.0 - beatFraction (pumpPeriods (sample, master))) * master.pumpPeriod / beatsPerSample;
    auto next = sample + 1 + (int) juce::jlimit (0.0, (double) numSamples, remaining);
    next = juce::jlimit (sample + 1, numSamples, next);

    while (next > sample + 1 && std::floor (pumpPeriods (next - 1, master)) > period)
        --next;

    while (next < numSamples && ! (std::floor (pumpPeriods (next, master)) > period))
        ++next;

    return next;
}

float PlinkwellProcessor::renderMasterStage (float* left, float* right, int numSamples) noexcept
{
    const auto master = masterSettings();
    const auto pumpCoefficient = master.pumpCoefficient;
    const auto volumeTarget = master.volumeTarget;
    const auto volumeCoefficient = master.volumeCoefficient;

    const auto* dryL = buses.dryL;
    const auto* dryR = buses.dryR;
    const auto* echoL = buses.echoL;
    const auto* echoR = buses.echoR;
    const auto* spaceL = buses.spaceL;
    const auto* spaceR = buses.spaceR;

    auto pump = pumpGain;
    auto volume = volumeGain;
    auto peak = 0.0f;

    for (int k = 0; k < numSamples; ++k)
    {
        pump += (pumpTarget (k, master) - pump) * pumpCoefficient;
        volume += (volumeTarget - volume) * volumeCoefficient;
        const auto gain = volume * pump;

        const auto l = softClip ((dryL[k] + echoL[k] + spaceL[k]) * gain);
        const auto r = softClip ((dryR[k] + echoR[k] + spaceR[k]) * gain);
        peak = juce::jmax (peak, std::abs (l), std::abs (r));

        if (right != nullptr)
        {
            left[k] = l;
            right[k] = r;
        }
        else if (left != nullptr)
        {
            left[k] = (l + r) * 0.5f;
        }
    }

    pumpGain = pump;
    volumeGain = volume;
    return peak;
}
