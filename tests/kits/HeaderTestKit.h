#pragma once

#include "editor/panel/MainPanel.h"
#include "editor/panel/PresetHeader.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The panel's buttons by where they sit on the canvas: its own (the gear) and those of its header
    row (the preset name and the star change their texts, so their places find them). */
inline juce::TextButton* panelButtonAt (juce::Component& panel, juce::Rectangle<int> canvasBounds)
{
    for (auto* child : panel.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getBounds() == canvasBounds)
            return button;

        if (auto* header = dynamic_cast<PresetHeader*> (child))
            for (auto* inHeader : header->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (inHeader);
                    button != nullptr && panel.getLocalArea (button, button->getLocalBounds()) == canvasBounds)
                    return button;
    }

    return nullptr;
}

