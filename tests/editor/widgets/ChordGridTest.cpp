#include "kits/GestureLog.h"
#include "kits/MouseEventKit.h"

#include "editor/widgets/ChordGrid.h"
#include "engine/PlinkwellProcessor.h"
#include "model/ChordTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The grid's size on the main panel.
constexpr int gridWidth = 542;
constexpr int gridHeight = 156;
constexpr float rowHeight = (gridHeight - 20) / 6.0f; // about 22.7
constexpr int firstCellX = 62;
constexpr int cellPitch = 44; // 40 wide plus a gap of 4

int rowTop (int family) { return (int) std::ceil ((float) family * (rowHeight + 4.0f)); }
int rowMiddle (int family) { return (int) ((float) family * (rowHeight + 4.0f) + rowHeight / 2.0f); }
int cellMiddle (int column) { return firstCellX + column * cellPitch + 20; }

struct ChordGridTest : ::testing::Test
{
    void SetUp() override
    {
        processor.setParameterValue (ParameterIndex::chord, 1.0f); // "m9"
        grid.setSize (gridWidth, gridHeight);
        host.watch (parameter);
    }

    float chord() const { return processor.getParameterValue (ParameterIndex::chord); }

    void click (int x, int y) { grid.mouseDown (mousekit::at (grid, (float) x, (float) y)); }

    /** The keycap's body beside its text, where the key colour shows. */
    juce::Colour keyColourAt (const juce::Image& image, int column, int family) const
    {
        return image.getPixelAt (firstCellX + column * cellPitch + 4, rowMiddle (family));
    }

    PlinkwellProcessor processor;
    juce::RangedAudioParameter* parameter = &findParameter (processor.valueTreeState, ParameterIndex::chord);
    ChordGrid grid { *parameter };
    GestureLog host;
};

struct Row
{
    ChordFamily family;
    int firstChord; // each family's types are contiguous in the table
    int cells;
};

constexpr Row rowTable[] = {
    { ChordFamily::Minor, 0, 11 }, { ChordFamily::Major, 11, 8 }, { ChordFamily::Dom, 19, 5 },
    { ChordFamily::Sus, 24, 5 },   { ChordFamily::Dub, 29, 8 },   { ChordFamily::Colour, 37, 5 },
};

bool looksLike (juce::Colour pixel, juce::Colour accent)
{
    return std::abs (pixel.getHue() - accent.getHue()) < 0.04f && pixel.getSaturation() > 0.35f;
}
} // namespace

TEST_F (ChordGridTest, CellsAreFortyWideInFamilyRowsAfterTheLabelColumn)
{
    for (const auto& row : rowTable)
    {
        const auto f = (int) row.family;
        SCOPED_TRACE (familyName (row.family));

        for (int k = 0; k < row.cells; ++k)
        {
            SCOPED_TRACE (k);
            const auto left = firstCellX + k * cellPitch;
            EXPECT_EQ (grid.cellAt (left, rowMiddle (f)), row.firstChord + k);
            EXPECT_EQ (grid.cellAt (left + 39, rowMiddle (f)), row.firstChord + k) << "40 wide";
            EXPECT_EQ (grid.cellAt (left + 20, rowTop (f)), row.firstChord + k);
            EXPECT_EQ (grid.cellAt (left + 40, rowMiddle (f)), -1) << "the gap after the cell";
        }

        EXPECT_EQ (grid.cellAt (firstCellX - 1, rowMiddle (f)), -1) << "label column";
        EXPECT_EQ (grid.cellAt (firstCellX + row.cells * cellPitch + 20, rowMiddle (f)), -1)
            << "a short row stays short at the left";
    }

    EXPECT_EQ (grid.cellAt (gridWidth - 1, rowMiddle (0)), 10) << "the MINOR row fills the width";
    EXPECT_EQ (grid.cellAt (cellMiddle (0), 24), -1) << "the gap between the first two rows";
    EXPECT_EQ (grid.cellAt (cellMiddle (0), gridHeight - 1), 37) << "the COLOUR row reaches the bottom";
    EXPECT_EQ (grid.cellAt (cellMiddle (0), gridHeight), -1);
    EXPECT_EQ (grid.cellAt (cellMiddle (0), -1), -1);
}

TEST_F (ChordGridTest, CellsFollowTheGridsSize)
{
    grid.setSize (382, 100); // (382 - 62 - 40) / 11 = 25.45 wide, rows (100 - 20) / 6 = 13.3 high

    EXPECT_EQ (grid.cellAt (62, 5), 0);
    EXPECT_EQ (grid.cellAt (87, 5), 0);
    EXPECT_EQ (grid.cellAt (88, 5), -1) << "gap after a 25.45-wide cell";
    EXPECT_EQ (grid.cellAt (92, 5), 1);
    EXPECT_EQ (grid.cellAt (381, 5), 10);
    EXPECT_EQ (grid.cellAt (70, 5 * 17 + 10), 37) << "sixth row starts at 5 x (13.3 + 4)";
}

TEST_F (ChordGridTest, ClickSetsTheChordAsOneHostGesture)
{
    struct Case
    {
        int column, family, chord;
    };

    for (const auto& c : { Case { 2, 2, 21 }, Case { 0, 1, 11 }, Case { 10, 0, 10 }, Case { 4, 5, 41 } })
    {
        SCOPED_TRACE (c.chord);
        host.reset();
        click (cellMiddle (c.column), rowMiddle (c.family));

        EXPECT_FLOAT_EQ (chord(), (float) c.chord);
        EXPECT_EQ (host.begins, 1);
        EXPECT_EQ (host.changes, 1);
        EXPECT_EQ (host.ends, 1);
    }
}

TEST_F (ChordGridTest, ClicksOffTheCellsOrOnTheSelectedChordSendNothing)
{
    struct Case
    {
        const char* what;
        int x, y;
    };

    const Case cases[] = {
        { "label column", 30, rowMiddle (0) },
        { "last pixel of the label column", firstCellX - 1, rowMiddle (3) },
        { "gap between two cells", firstCellX + 41, rowMiddle (0) },
        { "gap between two rows", cellMiddle (3), 24 },
        { "right of the short DOM row", cellMiddle (6), rowMiddle (2) },
        { "the selected chord itself", cellMiddle (1), rowMiddle (0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host.reset();
        click (c.x, c.y);

        EXPECT_FLOAT_EQ (chord(), 1.0f);
        EXPECT_EQ (host.total(), 0);
    }
}

TEST_F (ChordGridTest, SelectedCellTakesItsFamilyColourAndFollowsTheParameter)
{
    const auto minor = familyColour (ChordFamily::Minor);
    const auto colour = familyColour (ChordFamily::Colour);

    auto image = mousekit::paint (grid);
    EXPECT_TRUE (looksLike (keyColourAt (image, 1, 0), minor)) << "m9 is selected";
    EXPECT_LT (keyColourAt (image, 0, 0).getSaturation(), 0.3f) << "m7 is an unlit grey keycap";
    EXPECT_LT (keyColourAt (image, 2, 5).getSaturation(), 0.3f);

    // Automation and presets reach the grid through the same parameter.
    processor.setParameterValue (ParameterIndex::chord, 39.0f);
    image = mousekit::paint (grid);
    EXPECT_TRUE (looksLike (keyColourAt (image, 2, 5), colour)) << "aug in COLOUR";
    EXPECT_LT (keyColourAt (image, 1, 0).getSaturation(), 0.3f) << "m9 is no longer lit";

    click (cellMiddle (0), rowMiddle (0));
    image = mousekit::paint (grid);
    EXPECT_TRUE (looksLike (keyColourAt (image, 0, 0), minor)) << "a click lights its cell";
    EXPECT_LT (keyColourAt (image, 2, 5).getSaturation(), 0.3f);
}

TEST_F (ChordGridTest, HoverBrightensTheCellUntilTheMouseLeaves)
{
    // "6" in MAJOR: a short symbol, so the sampled pixel is keycap, not text.
    const auto before = keyColourAt (mousekit::paint (grid), 6, 1);

    grid.mouseMove (mousekit::at (grid, (float) cellMiddle (6), (float) rowMiddle (1)));
    const auto hovered = keyColourAt (mousekit::paint (grid), 6, 1);
    EXPECT_GT (hovered.getBrightness(), before.getBrightness() + 0.02f);

    grid.mouseExit (mousekit::at (grid, -5.0f, -5.0f));
    EXPECT_EQ (keyColourAt (mousekit::paint (grid), 6, 1), before) << "exit clears the hover at once";

    grid.mouseMove (mousekit::at (grid, (float) cellMiddle (6), (float) rowMiddle (1)));
    grid.mouseMove (mousekit::at (grid, 20.0f, (float) rowMiddle (1)));
    EXPECT_EQ (keyColourAt (mousekit::paint (grid), 6, 1), before) << "moving onto the label column clears it too";
}
