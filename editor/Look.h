#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace theme
{

/** Routes JUCE's own widgets (buttons, knobs, menus, alert windows, the corner resizer) through
    the drawing kit and the embedded typeface. One per main panel, set on its whole tree. */
class Look : public juce::LookAndFeel_V4
{
public:
    Look();

    /** Re-tints the popup-menu and alert-window backgrounds for the current skin. */
    void applySkin();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float proportion,
                           float startAngle, float endAngle, juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool mouseOver, bool dragging) override;
};

} // namespace theme
