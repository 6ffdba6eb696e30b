#include "engine/PlinkwellProcessor.h"

namespace
{
constexpr int maxHeldKeys = 16;
constexpr int midiKeyCount = 128;
constexpr float dataByteMax = 127.0f; // a 7-bit velocity or controller value at full scale
constexpr int switchOnValue = 64;     // a switch controller (the pedal) is down from this value up
constexpr int pitchBendCentre = 8192; // the 14-bit bend at rest

// A MONO or LEGATO chord handed back to an older held key: that key's own velocity is not kept.
constexpr float handBackVelocity = 0.8f;
} // namespace

void PlinkwellProcessor::handleMidiMessage (const juce::MidiMessage& message, int offset) noexcept
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size < 1)
        return;

    // System messages carry no channel and are not ours.
    if (data[0] >= midiNumbers::systemStatus)
        return;

    const auto status = data[0] & 0xf0;
    const int first = size > 1 ? (data[1] & 0x7f) : 0;
    const int second = size > 2 ? (data[2] & 0x7f) : 0;

    // A note-on at velocity 0 is a note-off.
    if (status == midiNumbers::noteOnStatus && second > 0)
        handleNoteOn (first, second, offset);
    else if (status == midiNumbers::noteOffStatus || status == midiNumbers::noteOnStatus)
        handleNoteOff (first);
    else if (status == midiNumbers::controllerStatus)
        handleController (first, second, offset);
    else if (status == midiNumbers::pitchBendStatus)
        handlePitchBend (second * 128 + first, offset);
}

void PlinkwellProcessor::handleNoteOn (int key, int velocity, int offset) noexcept
{
    removeHeldNote (key);

    if (heldKeyCount < maxHeldKeys)
        heldKeys[(size_t) heldKeyCount++] = key;

    sustainedKeys[(size_t) key] = false;

    if (sequencerSwitchedOn())
    {
        sequencerRoot = key;

        if (! sequencerActive)
            startSequencer (offset);

        if (sequencerTriggerMode() == SequencerTrigger::latch)
            latched = true;
    }
    else
    {
        triggerLiveChord (key, (float) velocity / dataByteMax);
    }
}

void PlinkwellProcessor::handleNoteOff (int key) noexcept
{
    removeHeldNote (key);

    if (sequencerSwitchedOn())
    {
        const auto mode = sequencerTriggerMode();

        if (heldKeyCount == 0 && (mode == SequencerTrigger::keys || (mode == SequencerTrigger::transport && ! hostPlaying)))
            stopSequencer();
    }
    else if (sustainPedal)
    {
        sustainedKeys[(size_t) key] = true;
    }
    else
    {
        releaseLiveNote (key);
    }
}

void PlinkwellProcessor::handleController (int controller, int value, int offset) noexcept
{
    switch (controller)
    {
        case midiNumbers::sustainController:
            handleSustainPedal (value >= switchOnValue);
            break;

        case midiNumbers::modWheelController:
            modWheel = (float) value / dataByteMax;
            voiceSettings.modWheel = modWheel;
            midiOutQueue.addPassThrough (sliceStart + offset, MidiOutEvent::controller,
                                         midiNumbers::modWheelController, value);
            break;

        case midiNumbers::allSoundOffController:
        case midiNumbers::allNotesOffController:
            handleAllNotesOff();
            break;

        default:
            break;
    }
}

void PlinkwellProcessor::handleSustainPedal (bool down) noexcept
{
    sustainPedal = down;

    if (down)
        return;

    const auto polyMode = voiceSettings.playMode == PlayMode::poly;

    for (int key = 0; key < midiKeyCount; ++key)
    {
        if (! sustainedKeys[(size_t) key])
            continue;

        sustainedKeys[(size_t) key] = false;

        if (isKeyHeld (key))
            continue;

        if (polyMode)
            voiceEngine.releaseVoicesForNote (key);
        else if (key == lastLiveKey)
            releaseLiveNote (key);
    }
}

void PlinkwellProcessor::handleAllNotesOff() noexcept
{
    voiceEngine.releaseAllVoices();
    heldKeyCount = 0;
    sustainedKeys.fill (false);
    stopSequencer();
}

void PlinkwellProcessor::handlePitchBend (int bend, int offset) noexcept
{
    pitchBend = (float) (bend - pitchBendCentre) / (float) pitchBendCentre * midiNumbers::pitchBendRangeSemitones;
    voiceSettings.pitchBendSemitones = pitchBend;
    midiOutQueue.addPassThrough (sliceStart + offset, MidiOutEvent::pitchBend, 0, bend);
}

void PlinkwellProcessor::releaseLiveNote (int key) noexcept
{
    if (voiceSettings.playMode == PlayMode::poly)
    {
        voiceEngine.releaseVoicesForNote (key);
        return;
    }

    // MONO and LEGATO: only the newest chord's key matters; older keys lost their voices to it.
    if (key != lastLiveKey)
        return;

    if (heldKeyCount > 0)
        triggerLiveChord (heldKeys[(size_t) heldKeyCount - 1], handBackVelocity);
    else
        voiceEngine.releaseVoicesForNote (key);
}

// Compacts the list in place and keeps its order, which the fallback to the newest key relies on.
void PlinkwellProcessor::removeHeldNote (int key) noexcept
{
    int kept = 0;

    for (int i = 0; i < heldKeyCount; ++i)
        if (heldKeys[(size_t) i] != key)
            heldKeys[(size_t) kept++] = heldKeys[(size_t) i];

    heldKeyCount = kept;
}

bool PlinkwellProcessor::isKeyHeld (int key) const noexcept
{
    for (int i = 0; i < heldKeyCount; ++i)
        if (heldKeys[(size_t) i] == key)
            return true;

    return false;
}

void PlinkwellProcessor::triggerLiveChord (int key, float velocity) noexcept
{
    ChordTrigger trigger;
    trigger.id = key;
    trigger.root = key;
    trigger.velocity = velocity;
    trigger.cutoffOffset = 0.0f;
    trigger.echoSend = 1.0f;
    trigger.spaceSend = 1.0f;
    trigger.lengthSamples = -1;

    voiceEngine.triggerChord (trigger, chordSettings, voiceSettings);
    lastLiveKey = key;
    publishChord();
}

void PlinkwellProcessor::publishChord() noexcept
{
    const auto& chord = voiceEngine.currentChord;
    const auto count = juce::jlimit (0, ChordFeedback::maxNotes, (int) chord.count);

    feedback.currentChord.update ([&] (ChordFeedback& shown)
    {
        shown.root = voiceEngine.currentRoot;
        shown.noteCount = count;

        for (int i = 0; i < ChordFeedback::maxNotes; ++i)
            shown.notes[(size_t) i] = i < count ? chord.notes[(size_t) i] : -1;

        ++shown.changeCount;
    });
}

//==============================================================================
void PlinkwellProcessor::writeMidiOutput (juce::MidiBuffer& midi, int numSamples) noexcept
{
    midi.clear();
    const auto last = juce::jmax (0, numSamples - 1);

    for (int i = 0; i < midiOutQueue.count; ++i)
    {
        const auto& event = midiOutQueue.events[(size_t) i];
        const auto s = juce::jlimit (0, last, (int) event.sample);
        const auto note = event.data & 0x7f;
        auto& sounding = midiOutNoteCounts[(size_t) note];

        switch (event.type)
        {
            case MidiOutEvent::noteOn:
                if (sounding > 0)
                    midi.addEvent (juce::MidiMessage (midiNumbers::noteOffStatus, note, 0), s);

                midi.addEvent (juce::MidiMessage (midiNumbers::noteOnStatus, note, juce::jlimit (1, 127, (int) event.value)), s);
                sounding = (juce::uint8) juce::jmin (255, sounding + 1);
                break;

            case MidiOutEvent::noteOff:
                if (sounding == 0)
                    break;

                if (--sounding == 0)
                    midi.addEvent (juce::MidiMessage (midiNumbers::noteOffStatus, note, 0), s);
                break;

            case MidiOutEvent::controller:
                midi.addEvent (juce::MidiMessage (midiNumbers::controllerStatus, event.data & 0x7f, juce::jlimit (0, 127, (int) event.value)), s);
                break;

            case MidiOutEvent::pitchBend:
            {
                const auto v = juce::jlimit (0, 16383, (int) event.value);
                midi.addEvent (juce::MidiMessage (midiNumbers::pitchBendStatus, v & 0x7f, (v >> 7) & 0x7f), s);
                break;
            }

            default:
                break;
        }
    }

    midiOutQueue.clear();
}

void PlinkwellProcessor::sendAllMidiNotesOff (juce::MidiBuffer& midi, int sample) noexcept
{
    for (int note = 0; note < midiKeyCount; ++note)
    {
        if (midiOutNoteCounts[(size_t) note] == 0)
            continue;

        midi.addEvent (juce::MidiMessage (midiNumbers::noteOffStatus, note, 0), sample);
        midiOutNoteCounts[(size_t) note] = 0;
    }
}
