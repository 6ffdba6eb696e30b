#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace theme
{

/** What the main panel's name readout appends to the name of a preset that was changed. */
inline const juce::String modifiedMark { " *" };

/** The text a button draws in width with font, squeezed to 75 % at most: the text itself when
    that fits or when it carries no modifiedMark at its end (JUCE then ends it with an ellipsis);
    otherwise the part before the mark is shortened behind "..." so that the mark stays whole. */
juce::String fitButtonText (const juce::String& text, const juce::Font& textFont, float width);

/** Routes JUCE's own widgets (buttons, knobs, menus, alert windows, tooltips, the corner resizer)
    through the drawing kit and the embedded typeface. One per main panel, set on its whole tree
    and given to every menu and message box the panel opens. */
class Look : public juce::LookAndFeel_V4
{
public:
    Look();
    /** Windows that still borrow this look (a menu or a message box left open while its editor
        closes) fall back to JUCE's default look. */
    ~Look() override;

    /** Re-tints the popup-menu and alert-window backgrounds for the current skin. */
    void applySkin();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    /** JUCE's alert window with its keys and buttons, drawn in this look from the start. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float proportion,
                           float startAngle, float endAngle, juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tip, juce::Point<int> position,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool mouseOver, bool dragging) override;
};

} // namespace theme
