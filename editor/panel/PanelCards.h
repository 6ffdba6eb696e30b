#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/** The main panel's five cards, each one table of where it sits on the canvas, the controls laid
    out on it and what is engraved on it; the panel's layout and its background both read them. */

/** The fixed canvas the panel draws on and the editor scales as one picture. */
inline constexpr int panelCanvasWidth = 1400;
inline constexpr int panelCanvasHeight = 900;

/** How a panel control shows its parameter. */
enum class PanelControlKind { knob, stepper, segmented, segmentedVertical, toggle };

/** One control on a card: the parameter it edits, how, and where it sits on the canvas. */
struct PanelControl
{
    int index;
    PanelControlKind kind;
    juce::Colour colour;
    const char* label; // empty: the parameter's short label
    juce::Rectangle<int> bounds;
};

/** A caption engraved on the panel, in a box fontHeight + 3 tall. */
struct PanelLabel
{
    const char* text;
    float x, y, width;
    juce::Colour colour;
    juce::Justification justification;
    float fontHeight;
};

/** One card of the panel. */
struct PanelCard
{
    const char* title;
    juce::Rectangle<float> area;
    // Empty for the CHORD card, which takes the colour of the chosen chord's family.
    std::optional<juce::Colour> accent;
    // In creation order, which is also their stacking order.
    std::vector<PanelControl> controls;
    std::vector<PanelLabel> labels;
    // Etched dividers, each given by its dark line; the light one lies a pixel below a
    // horizontal line, a pixel to the right of a vertical one.
    std::vector<juce::Line<float>> dividers;
    // Where the card's help text goes; empty when it has none.
    juce::Rectangle<int> helpArea;
};

/** The cards in the order the panel creates their controls. */
enum class PanelCardId { chord, play, sound, tone, dubStation };

/** Every card, in PanelCardId order. */
const std::vector<PanelCard>& panelCards();

const PanelCard& panelCard (PanelCardId id);
