#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A value display with two chevrons for one parameter: click a side to step, drag vertically,
    scroll, or (on a choice parameter) click the middle for a menu of the choices. */
class Stepper : public juce::Component
{
public:
    /** Without showLabel no caption is drawn; with it an empty label shows the parameter's own. */
    Stepper (juce::RangedAudioParameter& parameter, juce::Colour accentColour, const juce::String& label,
             bool showLabel);
    ~Stepper() override;

    /** One step down (-1) or up (+1) as a complete gesture; stays put at either end. */
    void step (int direction);

    /** Opens the menu of a choice parameter's values under the stepper. */
    virtual void showChoiceMenu();

    /** The choices, the current one ticked; item ids are the choice index + 1. */
    juce::PopupMenu makeChoiceMenu() const;

    /** What a menu result does: an item sets its choice, a dismissed menu (0) nothing, and once
        this stepper is gone nothing at all. */
    std::function<void (int)> makeChoiceMenuCallback();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

private:
    int index;
    juce::String label;
    juce::Colour accentColour;
    float currentValue = 0.0f;
    int dragStartY = 0;
    float dragStartValue = 0.0f;
    bool dragging = false;
    bool dragChanged = false;
    float wheelAccumulator = 0.0f;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Stepper)
};

/** The stepper's chevron: a small triangle with its tip at tip, its base dx to the side. */
void drawChevron (juce::Graphics& g, juce::Point<float> tip, float dx);
