#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <initializer_list>

/** The chord vocabulary: 42 chord types in six families, and the voicing routine. */

enum class ChordFamily : int32_t
{
    Minor = 0,
    Major = 1,
    Dom = 2,
    Sus = 3,
    Dub = 4,
    Colour = 5
};

struct ChordType
{
    ChordType() = default;
    ChordType (const char* symbolText, const char* nameText, ChordFamily familyValue,
               std::initializer_list<int> intervalList) noexcept;

    const char* symbol = "";
    const char* name = "";
    ChordFamily family = ChordFamily::Minor;
    std::array<int32_t, 6> intervals {};
    int32_t count = 0;
};

constexpr int chordTypeCount = 42;

/** A voiced chord: up to 7 ascending MIDI notes (room for 8). */
struct ChordNotes
{
    std::array<int32_t, 8> notes {};
    int32_t count = 0;
    int32_t bassIndex = -1;
};

/** The 42 chord types in table order; the index is the value of the chord parameter. */
const std::array<ChordType, chordTypeCount>& chordTypes();

/** "MINOR" .. "COLOUR"; empty outside 0..5. */
const char* familyName (ChordFamily family) noexcept;

/** The family's accent colour; white outside 0..5. */
juce::Colour familyColour (ChordFamily family) noexcept;

/** The 42 long names in table order: the choice list of the chord parameter. */
juce::StringArray chordNameList();

/** Voices a chord; any integers are accepted. Allocation- and lock-free (audio thread). */
ChordNotes voiceChord (int root, int chordIndex, int voicing, int inversion, int octave, int lowRoot) noexcept;
