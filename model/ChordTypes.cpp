/*
 * Holds the chord vocabulary as one table that is built on first use and then only read. A row's
 * position is its identity: the chord parameter takes its choices from chordNameList() in the same
 * order, and voiceChord() finds the row again by that index. Moving or inserting a row therefore
 * changes which chord a stored index means. Family names and colours sit in a second, smaller
 * table indexed by the ChordFamily value, with fallbacks for values outside it.
 */
#include "model/ChordTypes.h"

#include <algorithm>

// Copies the intervals and counts them as it goes, so count matches what was stored. The two texts
// are kept as bare pointers and must outlive the object, which the string literals below do.
ChordType::ChordType (const char* symbolText, const char* nameText, ChordFamily familyValue,
                      std::initializer_list<int> intervalList) noexcept
    : symbol (symbolText), name (nameText), family (familyValue)
{
    for (auto interval : intervalList)
    {
        // The array holds six intervals; a seventh or later one is dropped without notice.
        if (count == (int32_t) intervals.size())
            break;

        intervals[(size_t) count++] = interval;
    }
}

namespace
{
std::array<ChordType, chordTypeCount> buildChordTypes()
{
    using F = ChordFamily;
    // Intervals are semitones above the root, each row starting at 0 and rising. With too few rows
    // this would still compile and leave default-constructed entries without notes, so
    // chordTypeCount has to match the number of rows.
    return { {
        { "m7", "Minor 7", F::Minor, { 0, 3, 7, 10 } },
        { "m9", "Minor 9", F::Minor, { 0, 3, 7, 10, 14 } },
        { "m11", "Minor 11", F::Minor, { 0, 3, 7, 10, 14, 17 } },
        { "m13", "Minor 13", F::Minor, { 0, 3, 10, 14, 17, 21 } },
        { "m", "Minor", F::Minor, { 0, 3, 7 } },
        { "m6", "Minor 6", F::Minor, { 0, 3, 7, 9 } },
        { "m6/9", "Minor 6/9", F::Minor, { 0, 3, 7, 9, 14 } },
        { "m(add9)", "Minor add 9", F::Minor, { 0, 3, 7, 14 } },
        { "mMaj7", "Minor major 7", F::Minor, { 0, 3, 7, 11 } },
        { "mMaj9", "Minor major 9", F::Minor, { 0, 3, 7, 11, 14 } },
        { "m7b5", "Half-diminished", F::Minor, { 0, 3, 6, 10 } },
        { "maj7", "Major 7", F::Major, { 0, 4, 7, 11 } },
        { "maj9", "Major 9", F::Major, { 0, 4, 7, 11, 14 } },
        { "maj13", "Major 13", F::Major, { 0, 4, 7, 11, 14, 21 } },
        { "maj7#11", "Major 7 sharp 11", F::Major, { 0, 4, 7, 11, 14, 18 } },
        { "6/9", "Six nine", F::Major, { 0, 4, 7, 9, 14 } },
        { "add9", "Add 9", F::Major, { 0, 4, 7, 14 } },
        { "6", "Major 6", F::Major, { 0, 4, 7, 9 } },
        { "", "Major", F::Major, { 0, 4, 7 } },
        { "7", "Dominant 7", F::Dom, { 0, 4, 7, 10 } },
        { "9", "Dominant 9", F::Dom, { 0, 4, 7, 10, 14 } },
        { "13", "Dominant 13", F::Dom, { 0, 4, 10, 14, 21 } },
        { "7#9", "Seven sharp 9", F::Dom, { 0, 4, 7, 10, 15 } },
        { "7b9", "Seven flat 9", F::Dom, { 0, 4, 7, 10, 13 } },
        { "sus2", "Sus 2", F::Sus, { 0, 2, 7 } },
        { "sus4", "Sus 4", F::Sus, { 0, 5, 7 } },
        { "7sus4", "Seven sus 4", F::Sus, { 0, 5, 7, 10 } },
        { "9sus4", "Nine sus 4", F::Sus, { 0, 5, 7, 10, 14 } },
        { "6sus4", "Six sus 4", F::Sus, { 0, 5, 7, 9 } },
        { "dub m7", "Dub minor 7", F::Dub, { 0, 7, 10, 15 } },
        { "dub m9", "Dub minor 9", F::Dub, { 0, 7, 10, 14, 15 } },
        { "dub m11", "Dub minor 11", F::Dub, { 0, 7, 10, 15, 17 } },
        { "deep m9", "Deep minor 9", F::Dub, { 0, 10, 14, 15, 19 } },
        { "quartal", "Quartal (fourths)", F::Dub, { 0, 5, 10, 15 } },
        { "quartal 5", "Quartal five", F::Dub, { 0, 5, 10, 15, 19 } },
        { "fifths", "Stacked fifths", F::Dub, { 0, 7, 14, 21 } },
        { "5", "Power fifth", F::Dub, { 0, 7, 12 } },
        { "dim", "Diminished", F::Colour, { 0, 3, 6 } },
        { "dim7", "Diminished 7", F::Colour, { 0, 3, 6, 9 } },
        { "aug", "Augmented", F::Colour, { 0, 4, 8 } },
        { "maj7#5", "Augmented major 7", F::Colour, { 0, 4, 8, 11 } },
        { "aug6", "Augmented 6th", F::Colour, { 0, 4, 6, 10 } },
    } };
}

struct FamilyInfo
{
    const char* name;
    juce::uint32 colour;
};

// One entry per ChordFamily value, in enum order; the colours are 0xAARRGGBB and fully opaque.
constexpr FamilyInfo familyInfos[] = {
    { "MINOR", 0xff5b9cf0 }, { "MAJOR", 0xfff5d418 }, { "DOM", 0xfff0883e },
    { "SUS", 0xff5bd49b },   { "DUB", 0xff3fd0c9 },   { "COLOUR", 0xffd46bdb },
};

// The enum has a fixed underlying type, so a cast can yield any int32_t; -1 or 6 would index
// outside the table.
bool isKnownFamily (ChordFamily family) noexcept
{
    return (int) family >= 0 && (int) family < (int) std::size (familyInfos);
}
} // namespace

const std::array<ChordType, chordTypeCount>& chordTypes()
{
    // Function-local static: C++ guarantees a thread-safe, once-only build.
    static const auto table = buildChordTypes();
    return table;
}

const char* familyName (ChordFamily family) noexcept
{
    return isKnownFamily (family) ? familyInfos[(int) family].name : "";
}

juce::Colour familyColour (ChordFamily family) noexcept
{
    return juce::Colour (isKnownFamily (family) ? familyInfos[(int) family].colour : 0xffffffffu);
}

juce::StringArray chordNameList()
{
    juce::StringArray names;

    for (auto& type : chordTypes())
        names.add (type.name);

    return names;
}
