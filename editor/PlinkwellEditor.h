#pragma once

#include "editor/panel/MainPanel.h"
#include "editor/platform/RepaintPump.h"

#include <juce_audio_processors/juce_audio_processors.h>

class PlinkwellProcessor;

/** The instrument's editor: the main panel under one uniform scale, with a fixed aspect ratio.
    It owns the scale, keeps it in the processor's state and remembers it for the next editor. */
class PlinkwellEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr float minimumScale = 0.5f;
    static constexpr float maximumScale = 1.6f;
    static constexpr float defaultScale = 0.8f;

    explicit PlinkwellEditor (PlinkwellProcessor& processor);
    ~PlinkwellEditor() override;

    /** The only way a new scale is set: clamped (non-finite gives the default), then the
        window, the state and the panel's transform follow. */
    void setScale (float newScale);
    float getScale() const noexcept { return scale; }

    void resized() override;

    MainPanel& getPanel() noexcept { return panel; }

private:
    // Not named processor: that is AudioProcessorEditor's own reference, as a plain AudioProcessor.
    PlinkwellProcessor& instrument;
    MainPanel panel;
    float scale = defaultScale;
    bool settingScale = false;
    // Keeps this window, its menus and its dialogs redrawing where the system sends no vertical blank.
    juce::SharedResourcePointer<RepaintPump> repaintPump;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlinkwellEditor)
};
