#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

/** All 42 chord types as keycaps, one row per family; a click selects the chord parameter. */
class ChordGrid : public juce::Component
{
public:
    /** One keycap, or one family row (then chordIndex holds the family), in grid coordinates. */
    struct Cell
    {
        int32_t chordIndex = 0;
        float x = 0.0f;
        float y = 0.0f;
        float w = 0.0f;
        float h = 0.0f;
    };

    /** Shows and sets the chord parameter. */
    explicit ChordGrid (juce::RangedAudioParameter& chordParameter);
    ~ChordGrid() override;

    /** The chord index of the cell holding the point, or -1. */
    int cellAt (int x, int y) const;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    std::vector<Cell> cells;
    std::vector<Cell> rows;
    int selectedChord = 0;
    int hoveredChord = -1;
    // Declared last so that it goes first: its callback touches the members above.
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordGrid)
};
