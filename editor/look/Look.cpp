#include "editor/look/Look.h"

#include "editor/look/DrawingKit.h"
#include "editor/look/Palette.h"
#include "editor/look/Skins.h"

#include <cmath>

namespace theme
{
namespace
{
// Surface of menus, alert windows and tooltips; tinted by the skin.
const juce::Colour menuSurface { 0xff15171b };
// Wells of text fields, combo boxes and lists.
const juce::Colour fieldWell { 0xff07080a };

const juce::Colour highlightedMenuBackground = palette::gold.withAlpha ((juce::uint8) 0xd9);
const juce::Colour textSelection = palette::gold.withAlpha ((juce::uint8) 0x59);

const juce::Identifier styleProperty { "style" };
const juce::Identifier accentProperty { "accent" };
const juce::Identifier bipolarProperty { "bipolar" };
// The header's preset-name button asks for this style: a readout rather than a keycap.
const juce::String displayStyle { "display" };

// A tooltip's text height, and the widest its balanced lines may run.
constexpr float tooltipFontHeight = 13.0f;
constexpr float maxTooltipWidth = 400.0f;

juce::TextLayout layoutTooltip (const juce::String& tip, juce::Colour colour)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append (tip, font (tooltipFontHeight), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (text, maxTooltipWidth);
    return layout;
}

// Button texts are squeezed to this horizontal scale before they are shortened.
constexpr float minimumTextScale = 0.75f;

float textButtonFontHeight (int buttonHeight)
{
    return juce::jlimit (9.5f, 14.0f, 0.44f * (float) buttonHeight);
}

bool isDisplayStyle (const juce::Button& button)
{
    return button.getProperties()[styleProperty].toString() == displayStyle;
}
} // namespace

juce::String fitButtonText (const juce::String& text, const juce::Font& textFont, float width)
{
    // The rule of drawFittedText, which trims the text and squeezes it while it stays above the scale.
    const auto fits = [&] (const juce::String& candidate)
    {
        return textFont.getStringWidthFloat (candidate.trim()) * minimumTextScale < width;
    };

    if (! text.endsWith (modifiedMark) || fits (text))
        return text;

    auto name = text.dropLastCharacters (modifiedMark.length()).trimEnd();

    while (name.isNotEmpty())
    {
        name = name.dropLastCharacters (1).trimEnd();

        if (const auto shortened = name + "..." + modifiedMark; fits (shortened))
            return shortened;
    }

    return modifiedMark.trim();
}

Look::Look()
{
    applySkin();

    setColour (juce::PopupMenu::textColourId, palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, highlightedMenuBackground);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);
    setColour (juce::PopupMenu::headerTextColourId, palette::labelGrey);
    setColour (juce::AlertWindow::textColourId, palette::text);
    setColour (juce::AlertWindow::outlineColourId, palette::outline);
    setColour (juce::TextEditor::backgroundColourId, fieldWell);
    setColour (juce::TextEditor::textColourId, palette::text);
    setColour (juce::TextEditor::outlineColourId, palette::outline);
    setColour (juce::TextEditor::focusedOutlineColourId, palette::gold);
    setColour (juce::TextEditor::highlightColourId, textSelection);
    setColour (juce::CaretComponent::caretColourId, palette::gold);
    setColour (juce::ComboBox::backgroundColourId, fieldWell);
    setColour (juce::ComboBox::textColourId, palette::text);
    setColour (juce::ComboBox::outlineColourId, palette::outline);
    setColour (juce::ComboBox::arrowColourId, palette::labelGrey);
    setColour (juce::TextButton::buttonColourId, palette::keycap);
    setColour (juce::TextButton::textColourOffId, palette::text);
    setColour (juce::ListBox::backgroundColourId, fieldWell);
    setColour (juce::ScrollBar::thumbColourId, palette::dimGrey);
    setColour (juce::TooltipWindow::textColourId, palette::text);
    setColour (juce::TooltipWindow::outlineColourId, palette::outline);

    // JUCE components that draw with the default font get the embedded typeface too.
    setDefaultSansSerifTypeface (font (14.0f).getTypefacePtr());
}

Look::~Look()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window != nullptr && &window->getLookAndFeel() == this)
            window->setLookAndFeel (nullptr);
}

void Look::applySkin()
{
    const auto surface = tint (menuSurface);
    setColour (juce::PopupMenu::backgroundColourId, surface);
    setColour (juce::AlertWindow::backgroundColourId, surface);
    setColour (juce::TooltipWindow::backgroundColourId, surface);
}

void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                 bool highlighted, bool down)
{
    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    // Room below the body for the keycap's shadow.
    const juce::Rectangle<float> body { 1.0f, 0.5f, juce::jmax (0.0f, width - 2.0f),
                                        juce::jmax (0.0f, juce::jmax (0.0f, height - 1.0f) - 2.5f) };

    if (isDisplayStyle (button))
    {
        fillDisplay (g, body.withHeight (body.getHeight() + 2.0f), 4.0f);

        if (highlighted)
        {
            g.setColour (juce::Colour (0x0affffffu));
            g.fillRoundedRectangle (body, 4.0f);
        }

        return;
    }

    const auto lit = button.getToggleState();
    auto key = highlighted ? palette::keycap.brighter (0.18f) : palette::keycap;

    if (lit)
    {
        const auto* accent = button.getProperties().getVarPointer (accentProperty);
        key = accent != nullptr ? juce::Colour ((juce::uint32) (juce::int64) *accent) : palette::gold;
    }

    const auto radius = juce::jmin (0.25f * body.getHeight(), 5.0f);
    drawKeycap (g, body, radius, key, down || lit, lit, button.isEnabled());
}

juce::Font Look::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return font (textButtonFontHeight (buttonHeight));
}

void Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    const auto display = isDisplayStyle (button);
    const auto toggled = button.getToggleState();

    auto colour = toggled && ! display ? palette::textOnLit : palette::text;

    if (! button.isEnabled())
        colour = colour.withAlpha ((juce::uint8) 0x73);

    // The text sinks with a pressed keycap.
    const auto top = (down || toggled) && ! display ? 2 : 1;

    const auto text = button.getButtonText();
    const juce::Rectangle<int> area { 3, top, juce::jmax (0, button.getWidth() - 6), juce::jmax (0, button.getHeight() - 4) };

    // The stars and the gear have no glyph in the embedded typeface: they are drawn as shapes.
    if (text.length() == 1 && drawSymbol (g, text[0], area.toFloat(), textButtonFontHeight (button.getHeight()), colour))
        return;

    const auto textFont = font (textButtonFontHeight (button.getHeight()));
    g.setFont (textFont);
    g.setColour (colour);
    g.drawFittedText (fitButtonText (text, textFont, (float) area.getWidth()), area, juce::Justification::centred, 1,
                      minimumTextScale);
}

juce::AlertWindow* Look::createAlertWindow (const juce::String& title, const juce::String& message,
                                            const juce::String& button1, const juce::String& button2,
                                            const juce::String& button3, juce::MessageBoxIconType iconType,
                                            int numButtons, juce::Component* associatedComponent)
{
    auto* window = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                      numButtons, associatedComponent);

    // JUCE sized the buttons in the default look's font; they are sized again in this one before
    // the window takes the look and lays itself out.
    const auto buttonHeight = getAlertWindowButtonHeight();

    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setSize (getTextButtonFont (*button, buttonHeight).getStringWidth (button->getButtonText()) + buttonHeight,
                             buttonHeight);

    window->setLookAndFeel (this);
    return window;
}

juce::Font Look::getAlertWindowTitleFont() { return font (17.0f); }
juce::Font Look::getAlertWindowMessageFont() { return font (14.0f); }
juce::Font Look::getAlertWindowFont() { return font (13.0f); }

void Look::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (palette::outline);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font Look::getPopupMenuFont() { return font (14.0f); }

juce::Font Look::getComboBoxFont (juce::ComboBox& box)
{
    return font (juce::jmin (0.5f * (float) box.getHeight(), 14.0f));
}

juce::Font Look::getLabelFont (juce::Label& label)
{
    return font (juce::jmax (label.getFont().getHeight(), 10.0f));
}

void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                             float startAngle, float endAngle, juce::Slider& slider)
{
    const bool bipolar = slider.getProperties()[bipolarProperty];

    drawKnob (g, juce::Rectangle<int> (x, y, width, height).toFloat(),
              startAngle + proportion * (endAngle - startAngle), startAngle, endAngle,
              slider.findColour (juce::Slider::rotarySliderFillColourId), bipolar, slider.isMouseOver());
}

juce::Rectangle<int> Look::getTooltipBounds (const juce::String& tip, juce::Point<int> position,
                                             juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (tip, palette::text);
    const auto w = (int) std::ceil (layout.getWidth() + 16.0f);
    const auto h = (int) std::ceil (layout.getHeight() + 8.0f);

    // Beside the pointer, on the side of the parent with more room.
    return juce::Rectangle<int> (position.x > parentArea.getCentreX() ? position.x - (w + 12) : position.x + 24,
                                 position.y > parentArea.getCentreY() ? position.y - (h + 6) : position.y + 6,
                                 w, h)
        .constrainedWithin (parentArea);
}

void Look::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds { (float) width, (float) height };

    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (bounds, 1.0f);

    layoutTooltip (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}

void Look::drawCornerResizer (juce::Graphics& g, int w, int h, bool mouseOver, bool)
{
    const auto fw = (float) w, fh = (float) h;

    // Three etched grip lines: a light edge under each dark groove.
    for (int i = 1; i <= 3; ++i)
    {
        const auto step = 4.0f * (float) i;

        g.setColour (juce::Colour (0x24ffffffu));
        g.drawLine (fw - step + 1.0f, fh - 1.0f, fw - 1.0f, fh - step + 1.0f, 1.0f);
        g.setColour (juce::Colour (mouseOver ? 0xe6000000u : 0xb2000000u));
        g.drawLine (fw - step, fh - 1.0f, fw - 1.0f, fh - step, 1.0f);
    }
}

} // namespace theme
