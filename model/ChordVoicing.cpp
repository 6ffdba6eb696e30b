/*
 * Turns a chord row into MIDI notes. Voicing and inversion work on semitone offsets from the root;
 * only then are root and octave added and the notes folded into 12..120, and an optional bass root
 * comes last. The values are sorted again after each change, because the next step picks notes by
 * position. Out-of-range arguments are clamped or folded, not refused.
 */
#include "model/ChordTypes.h"

#include <algorithm>

namespace
{
// Pitch class 0..11 for any value, negative ones included.
constexpr int64_t pitchClass (int64_t x) noexcept
{
    return ((x % 12) + 12) % 12;
}

// Working values are 64-bit so that roots of any int size cannot overflow.
struct Working
{
    std::array<int64_t, 8> values {};
    int count = 0;

    // Insertion sort: at most eight values, no allocation.
    void sort() noexcept
    {
        for (int i = 1; i < count; ++i)
            for (int j = i; j > 0 && values[(size_t) j - 1] > values[(size_t) j]; --j)
                std::swap (values[(size_t) j - 1], values[(size_t) j]);
    }
};

void applyVoicing (Working& w, int voicing) noexcept
{
    if (voicing < 0)
        return;

    switch (std::min (voicing, 4))
    {
        case 1: // CLOSE: fold every upper interval into the octave, then keep them rising
            if (w.count < 2)
                return;

            for (int i = 1; i < w.count; ++i)
                w.values[(size_t) i] = pitchClass (w.values[(size_t) i]);

            w.sort();

            // An octave of the root folds onto the root itself: the power fifth 0, 7, 12 becomes
            // 0, 0, 7 and is spread here to 0, 12, 19.
            for (int i = 1; i < w.count; ++i)
                if (w.values[(size_t) i] <= w.values[(size_t) i - 1])
                    w.values[(size_t) i] += 12;

            w.sort();
            return;

        case 2: // DROP 2
            if (w.count < 4)
                return;

            w.values[(size_t) w.count - 2] -= 12;

            // Keeps the root at the bottom: in 0, 3, 7, 10 the 7 drops to -5, so the root drops to
            // -12 and the result is -12, -5, 3, 10.
            if (w.values[(size_t) w.count - 2] < 0)
                w.values[0] -= 12;

            w.sort();
            return;

        case 3: // OPEN: raise the third, fifth and seventh by position
            if (w.count < 3)
                return;

            for (int i = 2; i < w.count; i += 2)
                w.values[(size_t) i] += 12;

            w.sort();
            return;

        case 4: // WIDE
            w.values[0] -= 12;
            w.sort();
            return;

        default: // NATURAL
            return;
    }
}

int64_t foldIntoRange (int64_t note) noexcept
{
    if (note < 12)
        note = 12 + pitchClass (note);

    // Lands in 109..120 with the pitch class kept: 121 becomes 109 and 124 becomes 112.
    if (note > 120)
        note = 109 + pitchClass (note - 109);

    return note;
}
} // namespace

ChordNotes voiceChord (int root, int chordIndex, int voicing, int inversion, int octave, int lowRoot) noexcept
{
    const auto& row = chordTypes()[(size_t) std::clamp (chordIndex, 0, chordTypeCount - 1)];

    Working w;
    w.count = row.count;

    for (int i = 0; i < row.count; ++i)
        w.values[(size_t) i] = row.intervals[(size_t) i];

    w.sort();
    applyVoicing (w, voicing);

    // Each pass lifts the lowest note an octave and sorts to find the next lowest, so inversion 2
    // turns 0, 3, 7, 10 into 7, 10, 12, 15.
    for (int i = std::clamp (inversion, 0, 4); i > 0; --i)
    {
        w.values[0] += 12;
        w.sort();
    }

    const int64_t base = (int64_t) root + 12 * (int64_t) std::clamp (octave, -2, 2);

    Working notes;
    notes.count = w.count;

    for (int i = 0; i < w.count; ++i)
        notes.values[(size_t) i] = foldIntoRange (base + w.values[(size_t) i]);

    // Folding can also make two notes equal; both are kept.
    notes.sort();

    ChordNotes result;
    result.count = notes.count;

    for (int i = 0; i < notes.count; ++i)
        result.notes[(size_t) i] = (int32_t) notes.values[(size_t) i];

    if (lowRoot >= 1 && result.count > 0)
    {
        const auto rootClass = pitchClass (root);
        // Starts one below the lowest note so that a root in that place is not doubled: 57 leads
        // to 45, or to 33 with lowRoot 2.
        int64_t candidate = result.notes[0] - 1;

        while (pitchClass (candidate) != rootClass)
            --candidate;

        if (lowRoot >= 2)
            candidate -= 12;

        if (candidate < 24)
            candidate = 24 + pitchClass (candidate);

        // Raising the bass to 24 or above can bring it level with or past the chord; then none is
        // added and bassIndex stays -1.
        if (candidate < result.notes[0])
        {
            for (int i = result.count; i > 0; --i)
                result.notes[(size_t) i] = result.notes[(size_t) i - 1];

            result.notes[0] = (int32_t) candidate;
            ++result.count;
            result.bassIndex = 0;
        }
    }

    return result;
}
