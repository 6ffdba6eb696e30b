#include "editor/widgets/ChordGrid.h"

#include "editor/look/DrawingKit.h"
#include "editor/look/Palette.h"
#include "model/ChordTypes.h"

#include <algorithm>
#include <array>

namespace
{
constexpr int familyCount = 6;
constexpr float labelColumn = 62.0f; // family names sit left of the first cell
constexpr float labelWidth = 60.0f;
constexpr float gap = 4.0f;          // between cells and between rows

const juce::Colour cellText { 0xede9ecf1 };
} // namespace

ChordGrid::ChordGrid (juce::RangedAudioParameter& chordParameter)
    : attachment (chordParameter, [this] (float value)
      {
          selectedChord = juce::roundToInt (value);
          repaint();
      })
{
    attachment.sendInitialUpdate();
}

ChordGrid::~ChordGrid() = default;

int ChordGrid::cellAt (int x, int y) const
{
    const auto px = (float) x;
    const auto py = (float) y;

    for (const auto& cell : cells)
        if (px >= cell.x && py >= cell.y && px < cell.x + cell.w && py < cell.y + cell.h)
            return cell.chordIndex;

    return -1;
}

void ChordGrid::resized()
{
    cells.clear();
    rows.clear();

    std::array<int, familyCount> perFamily {};
    for (const auto& type : chordTypes())
        ++perFamily[(size_t) type.family];

    const auto widest = std::max (1, *std::max_element (perFamily.begin(), perFamily.end()));
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto rowHeight = (h - 5.0f * gap) / (float) familyCount;
    const auto cellWidth = (w - labelColumn - (float) (widest - 1) * gap) / (float) widest;

    for (int f = 0; f < familyCount; ++f)
    {
        const auto y = (float) f * (rowHeight + gap);
        rows.push_back ({ f, 0.0f, y, w, rowHeight });

        auto x = labelColumn;
        for (int i = 0; i < chordTypeCount; ++i)
        {
            if ((int) chordTypes()[(size_t) i].family != f)
                continue;

            cells.push_back ({ i, x, y, cellWidth, rowHeight });
            x += cellWidth + gap;
        }
    }
}

void ChordGrid::paint (juce::Graphics& g)
{
    for (const auto& row : rows)
    {
        const auto family = (ChordFamily) row.chordIndex;
        const juce::String name (familyName (family));

        theme::drawEngravedCaption (g, name, { row.x, row.y, labelWidth, row.h }, 9.5f, 1.2f,
                                    familyColour (family).withAlpha ((juce::uint8) 0xe6),
                                    juce::Justification::centredLeft);
    }

    for (const auto& cell : cells)
    {
        const auto& type = chordTypes()[(size_t) cell.chordIndex];
        const auto accent = familyColour (type.family);
        const auto selected = cell.chordIndex == selectedChord;
        const auto hovered = cell.chordIndex == hoveredChord;
        const auto keyHeight = std::max (cell.h - 2.0f, 0.0f);

        const auto keyColour = selected ? accent
                                        : (hovered ? theme::palette::keycap.brighter (0.18f) : theme::palette::keycap);
        theme::drawKeycap (g, { cell.x, cell.y, cell.w, keyHeight }, 4.0f, keyColour, selected, selected, true);

        if (! selected)
        {
            // The family bar at the key's foot, brighter under the mouse.
            g.setColour (accent.withAlpha ((juce::uint8) juce::roundToInt (255.0f * (hovered ? 0.95f : 0.6f))));
            g.fillRoundedRectangle (cell.x + 5.0f, cell.y + keyHeight - 3.5f, cell.w - 10.0f, 1.6f, 0.8f);
        }

        const juce::String symbol (type.symbol);
        g.setColour (selected ? theme::palette::textOnLit : cellText);
        g.setFont (theme::font (std::min (keyHeight * 0.5f, 12.5f)));

        // A selected key is pressed, so its text sits one pixel lower.
        const auto textTop = selected ? cell.y + 1.0f : cell.y;
        const juce::Rectangle<int> textArea (juce::roundToInt (cell.x) + 2, juce::roundToInt (textTop),
                                             std::max (juce::roundToInt (cell.w) - 4, 0),
                                             std::max (std::max (juce::roundToInt (keyHeight), 0) - 2, 0));
        g.drawFittedText (symbol.isEmpty() ? juce::String ("maj") : symbol, textArea, juce::Justification::centred,
                          1, 0.7f);
    }
}

void ChordGrid::mouseMove (const juce::MouseEvent& e)
{
    const auto c = cellAt (e.x, e.y);

    if (c != hoveredChord)
    {
        hoveredChord = c;
        repaint();
    }
}

void ChordGrid::mouseExit (const juce::MouseEvent&)
{
    hoveredChord = -1;
    repaint();
}

void ChordGrid::mouseDown (const juce::MouseEvent& e)
{
    const auto i = cellAt (e.x, e.y);

    // The attachment skips a value equal to the current one, so re-clicking sends nothing.
    if (i >= 0)
        attachment.setValueAsCompleteGesture ((float) i);
}
