#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Mouse events and pictures for component tests, without a window or a real mouse. */
namespace mousekit
{
/** An event at a point in the component's own coordinates, for a press that went down at
    downPosition; it counts as dragged when the two differ. */
inline juce::MouseEvent event (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
                               juce::ModifierKeys modifiers = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             downPosition,
             now,
             clicks,
             position != downPosition };
}

/** A left-button press at a point in the component's own coordinates. */
inline juce::MouseEvent at (juce::Component& component, juce::Point<float> position)
{
    return event (component, position, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

inline juce::MouseEvent at (juce::Component& component, float x, float y)
{
    return at (component, { x, y });
}

/** The component painted at scale 1 on a transparent image of its size. */
inline juce::Image paint (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}
} // namespace mousekit
