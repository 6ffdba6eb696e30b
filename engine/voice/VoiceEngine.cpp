#include "engine/voice/VoiceEngine.h"

#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Stereo position of each chord note, by its index in the chord.
constexpr std::array<float, 8> panTable { 0.0f, -0.55f, 0.55f, -0.3f, 0.3f, -0.8f, 0.8f, 0.0f };

} // namespace

VoiceEngine::VoiceEngine() noexcept
    : sine (voicedsp::sineTable()), sinePairs (voicedsp::sineSlopeTable())
{
}

void VoiceEngine::prepareVoices (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    const double a = std::tan (60.0 * 3.14159265358979323846 / sampleRate);
    const auto hpCoefficient = (float) (a / (a + 1.0));

    for (auto& voice : voices)
        voice.ladder.hpCoefficient = hpCoefficient;

    sine = voicedsp::sineTable();
    sinePairs = voicedsp::sineSlopeTable();
    resetVoices();
}

float VoiceEngine::nextRandom() noexcept
{
    return dsp::nextRandomFloat (randomState);
}

int VoiceEngine::velocityToMidi (float v) noexcept
{
    const float scaled = std::nearbyint (v * 127.0f);

    if (! (scaled >= 1.0f)) // NaN too
        return 1;

    return scaled >= 127.0f ? 127 : (int) scaled;
}

int VoiceEngine::activeVoiceCount() const noexcept
{
    int n = 0;

    for (const auto& voice : voices)
        n += voice.active ? 1 : 0;

    return n;
}

int VoiceEngine::allocateVoice() const noexcept
{
    for (int i = 0; i < voiceCount; ++i)
        if (! voices[(size_t) i].active)
            return i;

    int quietest = -1;

    for (int i = 0; i < voiceCount; ++i)
    {
        const auto& voice = voices[(size_t) i];

        if (voice.released && (quietest < 0 || voice.ampLevel < voices[(size_t) quietest].ampLevel))
            quietest = i;
    }

    if (quietest >= 0)
        return quietest;

    int oldest = 0;

    for (int i = 1; i < voiceCount; ++i)
        if (voices[(size_t) i].startOrder < voices[(size_t) oldest].startOrder)
            oldest = i;

    return oldest;
}

void VoiceEngine::triggerChord (const ChordTrigger& trigger, const ChordSettings& chord,
                                const VoiceSettings& settings) noexcept
{
    const ChordNotes notes = voiceChord (trigger.root, chord.chordType, chord.voicing, chord.inversion,
                                         chord.octave, chord.lowRoot);
    currentChord = notes;
    currentRoot = trigger.root;
    const int n = std::clamp ((int) notes.count, 1, 8);

    const float gain = 0.36f / std::sqrt ((float) n);
    const auto fs = (float) sampleRate;

    std::array<int, 8> delays {};
    std::array<float, 8> velocities {};
    std::array<float, 8> pans {};
    std::array<float, 8> detunes {};

    for (int i = 0; i < n; ++i)
    {
        const auto k = (size_t) i;
        delays[k] = (int) (nextRandom() * chord.humanize * 0.014f * fs
                           + (float) i * chord.strumMs * 0.001f * fs);
        velocities[k] = std::clamp ((nextSignedRandom() * chord.humanize * 0.12f + 1.0f) * trigger.velocity,
                                    0.05f, 1.0f);
        pans[k] = panTable[k] * settings.width;
        detunes[k] = nextSignedRandom() * chord.humanize * 5.0f;
    }

    const int rootOctave = trigger.root + 12 * std::clamp ((int) chord.octave, -2, 2);
    const bool glideOn = settings.glideMs > 0.5f;

    auto glideSourceNote = [&] (int i)
    {
        if (glideOn && previousCount > 0)
            return previousNotes[(size_t) std::min (previousCount - 1, i)];

        return (float) notes.notes[(size_t) i];
    };

    auto startFresh = [&] (int i)
    {
        const auto k = (size_t) i;
        const int v = allocateVoice();
        voices[(size_t) v].active = false;
        startVoice (v, i, notes.notes[k], glideSourceNote (i), trigger, settings, delays[k], velocities[k],
                    detunes[k], pans[k], gain, true);
        markLowRoot (v, i, rootOctave);
    };

    if (settings.playMode == PlayMode::poly)
    {
        for (int i = 0; i < n; ++i)
            startFresh (i);
    }
    else
    {
        std::array<int, 8> slotVoices;
        slotVoices.fill (-1);
        bool held = false;

        if (previousChordId >= 0)
        {
            for (int v = 0; v < voiceCount; ++v)
            {
                const auto& voice = voices[(size_t) v];

                if (voice.active && voice.chordId == previousChordId && voice.slot >= 0 && voice.slot < 8)
                {
                    slotVoices[(size_t) voice.slot] = v;
                    held = held || ! voice.released;
                }
            }
        }

        // MONO always restarts the envelopes; LEGATO only when no voice of the last chord is held.
        const bool retrigger = settings.playMode == PlayMode::mono || ! held;

        for (int i = 0; i < n; ++i)
        {
            const auto k = (size_t) i;
            const int v = slotVoices[k];

            if (v < 0)
            {
                startFresh (i);
                continue;
            }

            startVoice (v, i, notes.notes[k], voices[(size_t) v].currentNote, trigger, settings,
                        retrigger ? delays[k] : 0, velocities[k], detunes[k], pans[k], gain, retrigger);
            markLowRoot (v, i, rootOctave);
            slotVoices[k] = -1;
        }

        for (const int v : slotVoices)
            if (v >= 0)
                releaseVoice (v, currentSampleTime());

        previousChordId = trigger.id;
    }

    previousCount = n;

    for (int i = 0; i < n; ++i)
        previousNotes[(size_t) i] = (float) notes.notes[(size_t) i];
}

void VoiceEngine::markLowRoot (int voiceIndex, int noteIndex, int rootOctave) noexcept
{
    auto& voice = voices[(size_t) voiceIndex];
    voice.isLowRoot = noteIndex == currentChord.bassIndex;
    voice.lowRootOffset = voice.isLowRoot
                              ? (float) std::max (0, rootOctave - currentChord.notes[(size_t) noteIndex])
                              : 0.0f;
}

void VoiceEngine::startVoice (int voiceIndex, int slotIndex, int note, float glideSource,
                              const ChordTrigger& trigger, const VoiceSettings& settings, int delay,
                              float velocity, float detune, float pan, float gain, bool retrigger) noexcept
{
    auto& voice = voices[(size_t) voiceIndex];
    const bool wasActive = voice.active;

    voice.active = true;
    voice.released = false;
    voice.chordId = trigger.id;
    voice.slot = slotIndex;
    voice.startOrder = ++startCounter;
    voice.targetNote = (float) note;
    voice.currentNote = settings.glideMs > 0.5f ? glideSource : (float) note;
    voice.velocity = velocity;
    voice.detuneCents = detune;
    voice.cutoffOffset = trigger.cutoffOffset;
    voice.echoSend = trigger.echoSend;
    voice.spaceSend = trigger.spaceSend;

    voice.amplitude = (1.0f - (1.0f - std::pow (std::clamp (velocity, 0.0f, 1.0f), 1.3f)) * settings.velocityAmount)
                      * gain;

    // Equal-power pan, scaled so that the centre is unity on both sides.
    const float t = (std::clamp (pan, -1.0f, 1.0f) + 1.0f) * (3.14159265358979323846f / 4.0f);
    voice.panLeft = std::cos (t) * 1.41421356237309504880f;
    voice.panRight = std::sin (t) * 1.41421356237309504880f;

    voice.remainingLength = trigger.lengthSamples < 1 ? -1 : trigger.lengthSamples + delay;

    if (! wasActive)
    {
        // ORGAN, KEYS and GLASS start both oscillators at phase 0, without draws.
        const bool zeroPhase = settings.source >= VoiceSource::organ && settings.source <= VoiceSource::glass;

        if (zeroPhase)
        {
            voice.phase1 = 0.0f;
            voice.phase2 = 0.0f;
        }
        else
        {
            voice.phase1 = nextRandom();
            voice.phase2 = nextRandom();
        }

        voice.subPhase1 = voice.subPhase2 = 0.0f;
        voice.modPhase1 = voice.modPhase2 = 0.0f;
        voice.pwmPhase = nextRandom();
        voice.pwmRate = nextRandom() * 0.45f + 0.35f;
        voice.ampLevel = 0.0f;
        voice.filterEnvLevel = 0.0f;

        const float d = settings.drift;
        voice.drift1Target = voice.drift1 = nextSignedRandom() * 7.0f * d;
        voice.drift2Target = voice.drift2 = nextSignedRandom() * 7.0f * d;
        voice.driftCutoffTarget = voice.driftCutoff = nextSignedRandom() * 1.5f * d;
        voice.driftCountdown = 0;
        voice.noiseSeed = (uint32_t) (startCounter * 0x9E3779B1ull) | 1u;
        voice.clearFilterStates();
    }

    if (! wasActive || retrigger)
    {
        voice.startDelay = delay;
        voice.envStage = 0;
        voice.filterEnvRising = 1.0f;
        voice.fmEnv = voice.tineEnv = voice.clickEnv = voice.keyNoiseEnv = 1.0f;
    }

    if (midiOut == nullptr)
        return;

    const int time = currentSampleTime();
    const int m = (note >= 0 && note <= 127) ? note : -1;

    if (! wasActive || retrigger)
    {
        if (voice.midiNote >= 0)
            midiOut->addNoteOff (time, voice.midiNote);

        voice.midiNote = -1;
        voice.pendingNote = m;
        voice.pendingVelocity = velocity;
    }
    else if (voice.midiNote >= 0)
    {
        if (m == voice.midiNote)
            return;

        // LEGATO: the new note-on goes out before the old note's note-off at the same sample.
        const int oldNote = voice.midiNote;
        voice.midiNote = -1;

        if (m >= 0 && midiOut->addNoteOn (time, m, velocityToMidi (velocity)))
            voice.midiNote = m;

        midiOut->addNoteOff (time, oldNote);
    }
    else if (voice.pendingNote < 0 && voice.startDelay < 1)
    {
        if (m >= 0 && midiOut->addNoteOn (time, m, velocityToMidi (velocity)))
            voice.midiNote = m;
    }
    else
    {
        voice.pendingNote = m;
        voice.pendingVelocity = velocity;
    }
}

void VoiceEngine::releaseVoice (int voiceIndex, int sampleTime) noexcept
{
    auto& voice = voices[(size_t) voiceIndex];
    voice.released = true;
    voice.envStage = 2;
    voice.pendingNote = -1;

    if (voice.midiNote >= 0)
    {
        if (midiOut != nullptr)
            midiOut->addNoteOff (sampleTime, voice.midiNote);

        voice.midiNote = -1;
    }
}

void VoiceEngine::releaseVoicesForNote (int id) noexcept
{
    const int time = currentSampleTime();

    for (int v = 0; v < voiceCount; ++v)
    {
        const auto& voice = voices[(size_t) v];

        if (voice.active && ! voice.released && voice.chordId == id)
            releaseVoice (v, time);
    }
}

void VoiceEngine::releaseAllVoices() noexcept
{
    const int time = currentSampleTime();

    for (int v = 0; v < voiceCount; ++v)
    {
        const auto& voice = voices[(size_t) v];

        if (voice.active && ! voice.released)
            releaseVoice (v, time);
    }
}

void VoiceEngine::resetVoices() noexcept
{
    const int time = currentSampleTime();

    for (auto& voice : voices)
    {
        if (voice.midiNote >= 0 && midiOut != nullptr)
            midiOut->addNoteOff (time, voice.midiNote);

        voice.midiNote = -1;
        voice.pendingNote = -1;
        voice.active = false;
        voice.clearFilterStates();
    }

    currentChord = ChordNotes {};
    previousCount = 0;
    previousChordId = -1;
}

void VoiceEngine::resetMidiKeys() noexcept
{
    for (auto& voice : voices)
    {
        voice.midiNote = -1;
        voice.pendingNote = -1;
    }
}

void VoiceEngine::soundingNoteMask (uint64_t& low, uint64_t& high) const noexcept
{
    low = 0;
    high = 0;

    for (const auto& voice : voices)
    {
        if (! voice.active || voice.released || voice.startDelay != 0)
            continue;

        const float rounded = std::nearbyint (voice.targetNote);
        const int n = rounded <= 0.0f ? 0 : (rounded >= 127.0f ? 127 : (int) rounded);
        const auto bit = uint64_t (1) << (n % 64);

        if (n < 64)
            low |= bit;
        else
            high |= bit;
    }
}
