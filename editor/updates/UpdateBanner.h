#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The strip at the top of the main panel that announces a newer release, with DOWNLOAD,
    LATER and SKIP. The panel shows it, places it and decides what the buttons do. */
class UpdateBanner : public juce::Component
{
public:
    UpdateBanner();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The actions of DOWNLOAD, LATER and SKIP. */
    void setButtonActions (std::function<void()> download, std::function<void()> later, std::function<void()> skip);

    void setText (const juce::String& text);
    const juce::String& getText() const noexcept { return bannerText; }

private:
    juce::TextButton downloadButton { "DOWNLOAD" };
    juce::TextButton laterButton { "LATER" };
    juce::TextButton skipButton { "SKIP" };
    juce::String bannerText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateBanner)
};
