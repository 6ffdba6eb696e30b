#include "editor/panel/PresetHeader.h"

#include "editor/look/Look.h"
#include "editor/look/Palette.h"

namespace
{
const juce::String starFilled = juce::String::charToString ((juce::juce_wchar) 0x2605);
const juce::String starHollow = juce::String::charToString ((juce::juce_wchar) 0x2606);
} // namespace

PresetHeader::PresetHeader (PresetSession& s)
    : session (s)
{
    // The gaps between the buttons belong to the panel below, as if the row were not there.
    setInterceptsMouseClicks (false, true);

    for (auto* button : { &prevButton, &nextButton, &nameButton, &favouriteButton, &browseButton, &saveButton })
    {
        addAndMakeVisible (button);
        // Acting on clicks only: a button left holding the focus would act again on Return.
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        // Each keeps its picture, so that a repaint of the whole panel copies it.
        button->setBufferedToImage (true);
    }

    prevButton.onClick = [this] { session.stepPreset (-1); };
    nextButton.onClick = [this] { session.stepPreset (+1); };
    favouriteButton.onClick = [this] { session.toggleFavourite(); };
    nameButton.onClick = [this]
    {
        if (onBrowse != nullptr)
            onBrowse();
    };
    browseButton.onClick = nameButton.onClick;
    saveButton.onClick = [this]
    {
        if (onSave != nullptr)
            onSave();
    };
    nameButton.getProperties().set ("style", "display");
    favouriteButton.getProperties().set ("accent", (int) theme::palette::gold.getARGB());

    session.addListener (*this);
    refreshHeader();
}

PresetHeader::~PresetHeader()
{
    session.removeListener (*this);
}

void PresetHeader::resized()
{
    // From the row's left edge: "<", the name, its star and ">", then BROWSE and SAVE a step apart.
    prevButton.setBounds (0, 0, 30, 32);
    nameButton.setBounds (34, 0, 340, 32);
    favouriteButton.setBounds (378, 0, 30, 32);
    nextButton.setBounds (412, 0, 30, 32);
    browseButton.setBounds (456, 0, 88, 32);
    saveButton.setBounds (550, 0, 66, 32);
}

void PresetHeader::refreshHeader()
{
    const auto& current = session.getCurrentPreset();

    nameButton.setButtonText (current.modified ? current.name + theme::modifiedMark : current.name);
    favouriteButton.setButtonText (current.favourite ? starFilled : starHollow);
    favouriteButton.getProperties().set ("accent", (int) theme::palette::gold.getARGB());
    favouriteButton.setToggleState (current.favourite, juce::dontSendNotification);
}

void PresetHeader::currentPresetChanged()
{
    refreshHeader();
}
