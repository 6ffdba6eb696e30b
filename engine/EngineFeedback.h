#pragma once

#include "model/Pattern.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

/** A value that one thread writes whole and others read whole, without a lock: a sequence
    lock. The writer (the audio thread) never waits and never allocates; a reader that meets a
    write under way reads again, so it sees one write's value, never parts of two. */
template <typename Value>
class Published
{
    static_assert (std::is_trivially_copyable_v<Value> && std::is_default_constructible_v<Value>);

public:
    Published() noexcept { publish (Value {}); }

    /** One writer at a time: the audio thread, or prepareToPlay while no block is processed. */
    void publish (const Value& value) noexcept
    {
        // Bytes, so that a value's padding is copied as well defined as the rest.
        unsigned char bytes[sizeof (Value)];
        std::memcpy (bytes, &value, sizeof (Value));

        // Odd while the write is under way. Each byte's release store orders the odd count
        // before it, so a reader that sees any new byte also sees the count has moved.
        const auto count = sequence.load (std::memory_order_relaxed);
        sequence.store (count + 1, std::memory_order_relaxed);

        for (size_t i = 0; i < sizeof (Value); ++i)
            stored[i].store (bytes[i], std::memory_order_release);

        sequence.store (count + 2, std::memory_order_release);
    }

    /** The writer's way to change a part: reads the value, changes it, publishes it whole. */
    template <typename Change>
    void update (Change&& change) noexcept
    {
        auto value = read();
        change (value);
        publish (value);
    }

    /** The value of one write. */
    Value read() const noexcept
    {
        unsigned char bytes[sizeof (Value)];

        for (;;)
        {
            const auto before = sequence.load (std::memory_order_acquire);

            for (size_t i = 0; i < sizeof (Value); ++i)
                bytes[i] = stored[i].load (std::memory_order_acquire);

            if ((before & 1u) == 0 && sequence.load (std::memory_order_relaxed) == before)
                break;

            // A write is under way on another thread; it takes a few dozen stores.
            std::this_thread::yield();
        }

        Value value;
        std::memcpy (&value, bytes, sizeof (Value));
        return value;
    }

private:
    std::atomic<uint32_t> sequence { 0 };
    std::array<std::atomic<unsigned char>, sizeof (Value)> stored {};
};

/** The chord the voice engine voiced last, published after every chord trigger. */
struct ChordFeedback
{
    static constexpr int maxNotes = 8;

    int root = 57;
    int noteCount = 0;                  // at most 7 are used
    std::array<int, maxNotes> notes {}; // ascending; -1 at and beyond noteCount once a chord was played
    int changeCount = 0;                // one more with every chord, so a reader sees a new one

    bool operator== (const ChordFeedback&) const = default;
};

/** Where each lane's playhead stands, published at every evaluated step and whenever the
    sequencer starts or stops. */
struct PlayheadFeedback
{
    std::array<int, laneCount> laneSteps {};
    int stepCount = 0; // one more at every evaluated step, also when the gate or chance holds the chord back
    bool running = false;

    bool operator== (const PlayheadFeedback&) const = default;
};

/** The notes sounding at the end of the last block: bit n of word n / 64 for note n. */
struct SoundingNotes
{
    std::array<uint64_t, 2> words {};

    bool contains (int note) const noexcept
    {
        return note >= 0 && note < 128 && ((words[(size_t) (note / 64)] >> (note % 64)) & 1u) != 0;
    }

    bool any() const noexcept { return (words[0] | words[1]) != 0; }

    bool operator== (const SoundingNotes&) const = default;
};

/** Everything the audio thread publishes for the editor, each part read whole without a lock. */
struct EngineFeedback
{
    Published<ChordFeedback> currentChord;
    Published<PlayheadFeedback> playheads;
    Published<SoundingNotes> soundingNotes;
    // The output level, linear: after every slice the larger of 0.9 x its previous value and the
    // slice's peak. One float, so a plain atomic is whole by itself.
    std::atomic<float> peakLevel { 0.0f };
};
