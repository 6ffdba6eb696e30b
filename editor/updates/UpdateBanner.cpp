#include "editor/updates/UpdateBanner.h"

#include "editor/look/DrawingKit.h"
#include "editor/look/Palette.h"

namespace
{
constexpr int inset = 8;
constexpr int gap = 6;
constexpr int skipWidth = 60;
constexpr int laterWidth = 66;
constexpr int downloadWidth = 110;
constexpr float cornerRadius = 8.0f;
constexpr float outlineThickness = 1.2f;
constexpr float textHeight = 13.0f;
// The text's left edge, and the room the three buttons keep on the right.
constexpr int textLeft = 14;
constexpr int buttonsRoom = 270;
} // namespace

UpdateBanner::UpdateBanner()
{
    // The look draws a toggled button as a lit key: DOWNLOAD is the one to press.
    downloadButton.setToggleState (true, juce::dontSendNotification);

    for (auto* button : { &downloadButton, &laterButton, &skipButton })
    {
        // Clicked, never focused: a stray Return must not download or skip.
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
}

void UpdateBanner::setButtonActions (std::function<void()> download, std::function<void()> later,
                                     std::function<void()> skip)
{
    downloadButton.onClick = std::move (download);
    laterButton.onClick = std::move (later);
    skipButton.onClick = std::move (skip);
}

void UpdateBanner::setText (const juce::String& text)
{
    bannerText = text;
    repaint();
}

void UpdateBanner::resized()
{
    auto area = getLocalBounds().reduced (inset);

    skipButton.setBounds (area.removeFromRight (skipWidth));
    area.removeFromRight (gap);
    laterButton.setBounds (area.removeFromRight (laterWidth));
    area.removeFromRight (gap);
    downloadButton.setBounds (area.removeFromRight (downloadWidth));
}

void UpdateBanner::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (theme::palette::bannerFill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);

    g.setColour (theme::palette::gold);
    g.drawRoundedRectangle (0.5f, 0.5f, width - 1.0f, height - 1.0f, cornerRadius, outlineThickness);

    g.setFont (theme::font (textHeight));
    const auto textWidth = juce::jmax (juce::jmax (getWidth() - 2 * textLeft, 0) - buttonsRoom, 0);
    g.drawText (bannerText, juce::Rectangle<int> (textLeft, 0, textWidth, getHeight()),
                juce::Justification::centredLeft, true);
}
