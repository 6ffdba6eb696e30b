#pragma once

#include "model/PresetSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The header row's preset controls, a view of the editor's preset session: previous and next,
    the current preset's name with its modified mark, its favourite star, BROWSE and SAVE. */
class PresetHeader : public juce::Component,
                     private PresetSession::Listener
{
public:
    explicit PresetHeader (PresetSession& session);
    ~PresetHeader() override;

    /** Shows the session's current preset: its name, " *" after it when modified, and its star. */
    void refreshHeader();

    void resized() override;

    /** The name button and BROWSE: the owner shows the preset browser. */
    std::function<void()> onBrowse;
    /** SAVE: the owner opens the save dialog. */
    std::function<void()> onSave;

private:
    void currentPresetChanged() override;

    PresetSession& session;
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton nameButton;
    juce::TextButton favouriteButton;
    juce::TextButton browseButton { "BROWSE" };
    juce::TextButton saveButton { "SAVE" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetHeader)
};
