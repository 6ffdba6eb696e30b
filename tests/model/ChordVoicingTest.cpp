#include "model/ChordTypes.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{
struct VoicingCase
{
    const char* what;
    int root, chord, voicing, inversion, octave, lowRoot;
    std::vector<int> notes;
    int bassIndex;
};

std::vector<int> notesOf (const ChordNotes& c)
{
    return { c.notes.begin(), c.notes.begin() + c.count };
}
} // namespace

TEST (ChordVoicing, VoicesEveryDocumentedExample)
{
    const VoicingCase cases[] = {
        { "m7 natural", 60, 0, 0, 0, 0, 0, { 60, 63, 67, 70 }, -1 },
        { "m7 drop 2", 60, 0, 2, 0, 0, 0, { 48, 55, 63, 70 }, -1 },
        { "m7 drop 2, low root", 60, 0, 2, 0, 0, 1, { 36, 48, 55, 63, 70 }, 0 },
        { "m9 close", 60, 1, 1, 0, 0, 0, { 60, 62, 63, 67, 70 }, -1 },
        { "power fifth close pushes the fifth up", 60, 36, 1, 0, 0, 0, { 60, 72, 79 }, -1 },
        { "m11 open", 60, 2, 3, 0, 0, 0, { 60, 63, 70, 77, 79, 86 }, -1 },
        { "m7 wide", 60, 0, 4, 0, 0, 0, { 48, 63, 67, 70 }, -1 },
        { "triad inversion 4", 60, 4, 0, 4, 0, 0, { 75, 79, 84 }, -1 },
        { "inversion 9 counts as 4", 60, 4, 0, 9, 0, 0, { 75, 79, 84 }, -1 },
        { "negative inversion counts as 0", 60, 4, 0, -3, 0, 0, { 60, 63, 67 }, -1 },
        { "inversion 1, low root", 62, 0, 0, 1, 0, 1, { 62, 65, 69, 72, 74 }, 0 },
        { "inversion 1, low root two octaves", 62, 0, 0, 1, 0, 2, { 50, 65, 69, 72, 74 }, 0 },
        { "raised low root not below the chord", 36, 0, 0, 0, -2, 1, { 12, 15, 19, 22 }, -1 },
        { "raised low root not below the chord, -2 oct", 36, 0, 0, 0, -2, 2, { 12, 15, 19, 22 }, -1 },
        { "low root equal to the lowest note is not added", 40, 18, 0, 0, -1, 2, { 28, 32, 35 }, -1 },
        { "folding at the top", 120, 2, 0, 0, 2, 0, { 110, 111, 113, 115, 118, 120 }, -1 },
        { "seven notes, the most there can be", 127, 13, 0, 0, 2, 2, { 91, 110, 112, 114, 115, 117, 119 }, 0 },
        { "folding at the bottom", 0, 0, 0, 0, 0, 1, { 12, 15, 19, 22 }, -1 },
        { "chord index above the table", 60, 99, 0, 0, 0, 0, { 60, 64, 66, 70 }, -1 },
        { "chord index below the table", 60, -5, 0, 0, 0, 0, { 60, 63, 67, 70 }, -1 },
        { "negative voicing is natural", 60, 0, -1, 0, 0, 0, { 60, 63, 67, 70 }, -1 },
        { "voicing above 4 is wide", 60, 0, 9, 0, 0, 0, { 48, 63, 67, 70 }, -1 },
        { "drop 2 needs four notes", 60, 4, 2, 0, 0, 0, { 60, 63, 67 }, -1 },
        { "octave clamps to +2", 48, 4, 0, 0, 7, 0, { 72, 75, 79 }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = voiceChord (c.root, c.chord, c.voicing, c.inversion, c.octave, c.lowRoot);
        EXPECT_EQ (notesOf (result), c.notes);
        EXPECT_EQ (result.bassIndex, c.bassIndex);

        for (int i = result.count; i < 8; ++i)
            EXPECT_EQ (result.notes[(size_t) i], 0) << "unused slot " << i;
    }
}

TEST (ChordVoicing, AnyIntegersGiveSortedNotesInPlayableRange)
{
    const int extremes[] = { INT_MIN, INT_MIN + 1, -1000000, -129, -1, 0, 1, 2, 5, 11, 12, 127, 128, 1000000, INT_MAX - 1, INT_MAX };

    for (int root : extremes)
        for (int chord : { INT_MIN, -1, 0, 13, 41, 42, INT_MAX })
            for (int voicing : { INT_MIN, -1, 0, 1, 2, 3, 4, 5, INT_MAX })
                for (int other : { INT_MIN, -3, 0, 1, 2, 3, INT_MAX })
                {
                    const auto result = voiceChord (root, chord, voicing, other, other, other);
                    SCOPED_TRACE (testing::Message() << "root " << root << " chord " << chord << " voicing " << voicing
                                                     << " other " << other);
                    ASSERT_GE (result.count, 3);
                    ASSERT_LE (result.count, 7);

                    for (int i = 0; i < result.count; ++i)
                    {
                        ASSERT_GE (result.notes[(size_t) i], 12);
                        ASSERT_LE (result.notes[(size_t) i], 120);

                        if (i > 0)
                        {
                            ASSERT_LE (result.notes[(size_t) i - 1], result.notes[(size_t) i]);
                        }
                    }
                }
}

TEST (ChordVoicing, EveryChordTypeKeepsItsPitchClassesInEveryVoicing)
{
    for (int chord = 0; chord < chordTypeCount; ++chord)
        for (int voicing = 0; voicing <= 4; ++voicing)
            for (int inversion = 0; inversion <= 4; ++inversion)
            {
                const auto& row = chordTypes()[(size_t) chord];
                const auto result = voiceChord (57, chord, voicing, inversion, 0, 0);
                SCOPED_TRACE (testing::Message() << row.name << " voicing " << voicing << " inversion " << inversion);
                ASSERT_EQ (result.count, row.count);

                std::vector<int> expected, actual;

                for (int i = 0; i < row.count; ++i)
                {
                    expected.push_back ((57 + row.intervals[(size_t) i]) % 12);
                    actual.push_back (result.notes[(size_t) i] % 12);
                }

                std::sort (expected.begin(), expected.end());
                std::sort (actual.begin(), actual.end());
                EXPECT_EQ (actual, expected);
            }
}

TEST (ChordTypes, TableFamiliesAndNames)
{
    const auto& table = chordTypes();
    ASSERT_EQ (table.size(), 42u);

    const int familySizes[] = { 11, 8, 5, 5, 8, 5 };
    int row = 0;

    for (int family = 0; family < 6; ++family)
        for (int k = 0; k < familySizes[family]; ++k, ++row)
            EXPECT_EQ ((int) table[(size_t) row].family, family) << "row " << row;

    EXPECT_STREQ (table[18].symbol, "");
    EXPECT_STREQ (table[18].name, "Major");

    const auto names = chordNameList();
    ASSERT_EQ (names.size(), 42);
    EXPECT_EQ (names[0], "Minor 7");
    EXPECT_EQ (names[41], "Augmented 6th");

    EXPECT_STREQ (familyName (ChordFamily::Dub), "DUB");
    EXPECT_EQ (familyColour (ChordFamily::Colour).getARGB(), 0xffd46bdbu);
    EXPECT_STREQ (familyName ((ChordFamily) 6), "");
    EXPECT_EQ (familyColour ((ChordFamily) 6).getARGB(), 0xffffffffu);
    EXPECT_STREQ (familyName ((ChordFamily) -1), "");
}
