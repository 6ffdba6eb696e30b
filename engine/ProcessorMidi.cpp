/*
 * Handles live MIDI input and writes the MIDI output. Incoming notes either play chords directly
 * or, with the sequencer switched on, set its root and start it. heldKeys lists the pressed keys
 * from oldest to newest, and sustainedKeys marks those released under the pedal. Output events
 * wait in midiOutQueue until the block is rendered, then writeMidiOutput sends them, counting
 * sounding notes so that overlaps end correctly.
 */
#include "engine/PlinkwellProcessor.h"

namespace
{
constexpr int maxHeldKeys = 16;
} // namespace

void PlinkwellProcessor::handleMidiMessage (const juce::MidiMessage& message, int offset) noexcept
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size < 1)
        return;

    // Dropping the low four bits makes all channels equal: 0x93 is handled as 0x90.
    const auto status = data[0] & 0xf0;
    const int first = size > 1 ? (data[1] & 0x7f) : 0;
    const int second = size > 2 ? (data[2] & 0x7f) : 0;

    // System messages (0xF0 and up) carry no channel and are not ours.
    if (data[0] >= 0xf0)
        return;

    const bool sequencerOn = sequencerSwitchedOn();

    // A note-on with velocity 0 is a note-off by the MIDI standard and falls through to the branch
    // below.
    if (status == 0x90 && second > 0)
    {
        const auto key = first;
        // Removing the key first means a repeated key moves to the newest place and is never
        // listed twice.
        removeHeldNote (key);

        // With 16 keys held, another one still plays but is not remembered.
        if (heldKeyCount < maxHeldKeys)
            heldKeys[(size_t) heldKeyCount++] = key;

        sustainedKeys[(size_t) key] = false;

        if (sequencerOn)
        {
            sequencerRoot = key;

            if (! sequencerActive)
                startSequencer (offset);

            if (sequencerTriggerMode() == 1)
                latched = true;
        }
        else
        {
            triggerLiveChord (key, (float) second / 127.0f);
        }

        return;
    }

    if (status == 0x80 || status == 0x90)
    {
        const auto key = first;
        removeHeldNote (key);

        if (sequencerOn)
        {
            const auto mode = sequencerTriggerMode();

            // Mode 0 stops when the last key is released. Mode 2 does so only while the host is
            // stopped, and mode 1 keeps running.
            if (heldKeyCount == 0 && (mode == 0 || (mode == 2 && ! hostPlaying)))
                stopSequencer();
        }
        else if (sustainPedal)
        {
            // The pedal delays the release until it is lifted.
            sustainedKeys[(size_t) key] = true;
        }
        else
        {
            releaseLiveNote (key);
        }

        return;
    }

    if (status == 0xb0)
    {
        const auto controller = first;

        if (controller == 64)
        {
            if (second >= 64)
            {
                sustainPedal = true;
                return;
            }

            sustainPedal = false;
            const auto polyMode = voiceSettings.playMode == 0;

            for (int key = 0; key < 128; ++key)
            {
                if (! sustainedKeys[(size_t) key])
                    continue;

                sustainedKeys[(size_t) key] = false;

                // A key pressed again since then keeps sounding and waits for its own note-off.
                if (isKeyHeld (key))
                    continue;

                if (polyMode)
                    voiceEngine.releaseVoicesForNote (key);
                else if (key == lastLiveKey)
                    releaseLiveNote (key);
            }

            return;
        }

        if (controller == 1)
        {
            // The member survives the next block's settings refresh, and the copy in voiceSettings
            // acts on the rest of this block.
            modWheel = (float) second / 127.0f;
            voiceSettings.modWheel = modWheel;
            // Queue positions count from the start of the block, hence the added slice start.
            midiOutQueue.addPassThrough (sliceStart + offset, MidiOutEvent::controller, 1, second);
            return;
        }

        if (controller == 120 || controller == 123)
        {
            voiceEngine.releaseAllVoices();
            heldKeyCount = 0;
            sustainedKeys.fill (false);
            stopSequencer();
        }

        return;
    }

    if (status == 0xe0)
    {
        // Two 7-bit parts, low part first, form a value from 0 to 16383. The centre 8192 gives 0,
        // and 0 gives -2 semitones.
        const auto bend = second * 128 + first;
        pitchBend = (float) (bend - 8192) / 8192.0f * 2.0f;
        voiceSettings.pitchBendSemitones = pitchBend;
        midiOutQueue.addPassThrough (sliceStart + offset, MidiOutEvent::pitchBend, 0, bend);
    }
}

void PlinkwellProcessor::releaseLiveNote (int key) noexcept
{
    if (voiceSettings.playMode == 0)
    {
        voiceEngine.releaseVoicesForNote (key);
        return;
    }

    // MONO and LEGATO: only the newest chord's key matters; older keys lost their voices to it.
    if (key != lastLiveKey)
        return;

    // Falls back to the newest key still held. Velocities aren't stored with the keys, so a fixed
    // 0.8 is used.
    if (heldKeyCount > 0)
        triggerLiveChord (heldKeys[(size_t) heldKeyCount - 1], 0.8f);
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

// Unused places are set to -1. The change count is raised last, so a reader that sees it move
// finds the chord already written.
void PlinkwellProcessor::publishChord() noexcept
{
    const auto& chord = voiceEngine.currentChord;
    const auto count = juce::jlimit (0, 8, (int) chord.count);

    chordNoteCount.exchange (count);

    for (int i = 0; i < 8; ++i)
        chordNotes[(size_t) i].exchange (i < count ? chord.notes[(size_t) i] : -1);

    chordRoot.exchange (voiceEngine.currentRoot);
    ++chordChangeCount;
}

//==============================================================================
void PlinkwellProcessor::writeMidiOutput (juce::MidiBuffer& midi, int numSamples) noexcept
{
    // Incoming events are not passed on: the output holds only what was queued.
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
                // A note that already sounds is ended before it starts again, at the same sample.
                if (sounding > 0)
                    midi.addEvent (juce::MidiMessage (0x80, note, 0), s);

                midi.addEvent (juce::MidiMessage (0x90, note, juce::jlimit (1, 127, (int) event.value)), s);
                sounding = (juce::uint8) juce::jmin (255, sounding + 1);
                break;

            case MidiOutEvent::noteOff:
                if (sounding == 0)
                    break;

                // If two chords share a note, the first off only lowers the count from 2 to 1, and
                // the second one sends the message.
                if (--sounding == 0)
                    midi.addEvent (juce::MidiMessage (0x80, note, 0), s);
                break;

            case MidiOutEvent::controller:
                midi.addEvent (juce::MidiMessage (0xb0, event.data & 0x7f, juce::jlimit (0, 127, (int) event.value)), s);
                break;

            case MidiOutEvent::pitchBend:
            {
                // Splits the value back into 7-bit parts: 8192 becomes 0 and 64.
                const auto v = juce::jlimit (0, 16383, (int) event.value);
                midi.addEvent (juce::MidiMessage (0xe0, v & 0x7f, (v >> 7) & 0x7f), s);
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
    for (int note = 0; note < 128; ++note)
    {
        if (midiOutNoteCounts[(size_t) note] == 0)
            continue;

        // One note-off is enough whatever the count, which is then zeroed so that a later queued
        // off is ignored.
        midi.addEvent (juce::MidiMessage (0x80, note, 0), sample);
        midiOutNoteCounts[(size_t) note] = 0;
    }
}
