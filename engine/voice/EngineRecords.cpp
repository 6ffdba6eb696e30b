#include "engine/voice/EngineRecords.h"

bool MidiOutQueue::addNoteOn (int32_t sample, int32_t note, int32_t velocity) noexcept
{
    if (count >= capacity || noteOnCount >= maxNoteOns)
        return false;

    ++noteOnCount;
    insert ({ sample, velocity, MidiOutEvent::noteOn, (uint8_t) note });
    return true;
}

bool MidiOutQueue::addNoteOff (int32_t sample, int32_t note) noexcept
{
    if (count >= capacity)
        return false;

    insert ({ sample, 0, MidiOutEvent::noteOff, (uint8_t) note });
    return true;
}

bool MidiOutQueue::addPassThrough (int32_t sample, uint8_t type, int32_t controllerNumber, int32_t value) noexcept
{
    if (count >= capacity || passThroughCount >= maxPassThrough)
        return false;

    ++passThroughCount;
    insert ({ sample, value, type, (uint8_t) (type == MidiOutEvent::pitchBend ? 0 : controllerNumber) });
    return true;
}

void MidiOutQueue::clear() noexcept
{
    count = 0;
    noteOnCount = 0;
    passThroughCount = 0;
}

void MidiOutQueue::insert (const MidiOutEvent& event) noexcept
{
    // Events mostly arrive in time order, so the scan from the end usually stops at once.
    int32_t position = count;

    while (position > 0 && events[(size_t) position - 1].sample > event.sample)
    {
        events[(size_t) position] = events[(size_t) position - 1];
        --position;
    }

    events[(size_t) position] = event;
    ++count;
}
